/*
 * Forwards name, tag and transform access to the owning game object, with null, empty or false
 * results when there is no owner.
 */
#include "engine/core/Component.h"

#include "engine/core/EngineInternal.h"

Component::Component() : gameObject_(EngineAccess::ConstructingOwner()) {}

Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

namespace {
// The accessors return references, so the fallback must outlive the call; a static string does.
const std::string& EmptyString() {
    static const std::string empty;
    return empty;
}
}  // namespace

const std::string& Component::name() const { return gameObject_ ? gameObject_->name() : EmptyString(); }

void Component::SetName(std::string name) {
    if (gameObject_) gameObject_->SetName(std::move(name));
}

const std::string& Component::tag() const { return gameObject_ ? gameObject_->tag() : EmptyString(); }

bool Component::CompareTag(std::string_view tag) const { return gameObject_ && gameObject_->CompareTag(tag); }
