#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/mesh/Mesh.h"

// The mesh slot of an object, drawn by its MeshRenderer. The mesh is held through a shared
// pointer: one mesh may be shared by many filters (item shapes) or owned by one (a generated
// ground). Editing the mesh in place is seen by the renderer through Mesh::version().
class MeshFilter final : public Component {
public:
    MeshFilter() = default;
    explicit MeshFilter(std::shared_ptr<Mesh> mesh) : mesh_(std::move(mesh)) {}

    Mesh* mesh() const { return mesh_.get(); }
    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

private:
    std::shared_ptr<Mesh> mesh_;
};
