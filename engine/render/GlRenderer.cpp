#include "engine/render/GlRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/mesh/Mesh.h"
#include "engine/render/GlContext.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace {

// ---- shaders (the GLSL subset shared by "#version 330 core" and "#version 300 es") ----

constexpr const char* kSceneVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec2 vUv;
out vec4 vColor;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * world;
}
)";

constexpr const char* kSceneFs = R"(
in vec3 vWorld;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform float uLit;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform sampler2D uTex;
void main() {
    // Face normal from screen-space derivatives: flat shading, always facing the viewer. The
    // world is left-handed, so up x right points toward the camera.
    vec3 n = normalize(cross(dFdy(vWorld), dFdx(vWorld)));
    vec4 base = uColor * vColor * texture(uTex, vUv);
    vec3 rgb = base.rgb;
    if (uLit > 0.5) {
        float diffuse = max(dot(n, uToLight), 0.0);
        vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        rgb = base.rgb * (ambient + uLightColor * diffuse);
    }
    rgb += uEmission;
    if (uFog.y > uFog.x) {
        float f = clamp((distance(vWorld, uCameraPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
        rgb = mix(rgb, uFogColor, f * f);
    }
    fragColor = vec4(rgb, base.a);
}
)";

// A full-screen triangle from gl_VertexID; no vertex buffer.
constexpr const char* kFullscreenVs = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kSkyFs = R"(
in vec2 vUv;
out vec4 fragColor;
uniform vec3 uTop;
uniform vec3 uBottom;
void main() {
    float t = smoothstep(0.0, 1.0, vUv.y);
    fragColor = vec4(mix(uBottom, uTop, t), 1.0);
}
)";

constexpr const char* kVignetteFs = R"(
in vec2 vUv;
out vec4 fragColor;
uniform float uStrength;
void main() {
    float d = length(vUv * 2.0 - 1.0);
    float k = 1.0 - uStrength * smoothstep(0.55, 1.45, d);
    fragColor = vec4(k, k, k, 1.0);
}
)";

constexpr const char* k2dVs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uTarget;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos / uTarget * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* k2dFs = R"(
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uTex;
void main() {
    fragColor = vColor * texture(uTex, vUv);
}
)";

GLuint CompileShader(GLenum type, const std::string& prefix, const char* body, std::string& error) {
    GLuint shader = glCreateShader(type);
    std::string source = prefix + body;
    const char* src = source.c_str();
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error += std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint LinkProgram(const std::string& prefix, const char* vs, const char* fs, std::string& error) {
    GLuint v = CompileShader(GL_VERTEX_SHADER, prefix, vs, error);
    GLuint f = CompileShader(GL_FRAGMENT_SHADER, prefix, fs, error);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error += std::string("link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Vertex layout of scene meshes: position 3, uv 2, colour 4 floats.
constexpr int kVertexFloats = 9;
// 2D vertices: position 2, uv 2, colour 4 floats.
constexpr int k2dFloats = 8;

}  // namespace

struct GlRenderer::Impl {
    GlContext* context = nullptr;
    Options options;

    struct Program {
        GLuint id = 0;
        std::unordered_map<std::string, GLint> locations;
        GLint Loc(const char* name) {
            auto it = locations.find(name);
            if (it != locations.end()) return it->second;
            GLint l = glGetUniformLocation(id, name);
            locations.emplace(name, l);
            return l;
        }
    };
    Program scene, sky, vignette, ui;

    struct MeshGpu {
        std::weak_ptr<const Mesh> owner;  // detects a different mesh at a reused address
        GLuint vao = 0, vbo = 0, ibo = 0;
        std::uint64_t version = 0, topologyVersion = 0;
        std::size_t vertexCount = 0, indexCount = 0;
        std::uint64_t lastFrame = 0;
    };
    std::unordered_map<const Mesh*, MeshGpu> meshes;

    struct TextureGpu {
        std::weak_ptr<const Texture> owner;
        GLuint id = 0;
        std::uint64_t version = 0;
        int width = 0, height = 0;
        std::uint64_t lastFrame = 0;
    };
    std::unordered_map<const Texture*, TextureGpu> textures;
    GLuint whiteTexture = 0;

    GLuint instanceVbo = 0;
    std::vector<float> instanceData;
    GLuint emptyVao = 0;
    GLuint uiVao = 0, uiVbo = 0;
    std::vector<float> uiData;
    std::vector<float> vertexScratch;

    // Frame targets: `fbo` is what the scene is drawn into (multisampled when asked), `resolveFbo`
    // the single-sampled copy read back and shown (the same as `fbo` without multisampling).
    GLuint fbo = 0, colorRb = 0, depthRb = 0;
    GLuint resolveFbo = 0, resolveRb = 0;
    int targetW = 0, targetH = 0;
    std::uint64_t frame = 0;
    bool hasFrame = false;

    ~Impl() {
        for (auto& [mesh, gpu] : meshes) FreeMesh(gpu);
        for (auto& [tex, gpu] : textures) glDeleteTextures(1, &gpu.id);
        for (Program* p : {&scene, &sky, &vignette, &ui})
            if (p->id) glDeleteProgram(p->id);
        glDeleteTextures(1, &whiteTexture);
        glDeleteBuffers(1, &instanceVbo);
        glDeleteBuffers(1, &uiVbo);
        glDeleteVertexArrays(1, &uiVao);
        glDeleteVertexArrays(1, &emptyVao);
        FreeTargets();
    }

    static void FreeMesh(MeshGpu& g) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
        g = MeshGpu{};
    }

    void FreeTargets() {
        if (resolveFbo && resolveFbo != fbo) {
            glDeleteFramebuffers(1, &resolveFbo);
            glDeleteRenderbuffers(1, &resolveRb);
        }
        if (fbo) {
            glDeleteFramebuffers(1, &fbo);
            glDeleteRenderbuffers(1, &colorRb);
            glDeleteRenderbuffers(1, &depthRb);
        }
        fbo = colorRb = depthRb = resolveFbo = resolveRb = 0;
        targetW = targetH = 0;
    }

    void EnsureTargets(int w, int h) {
        if (w == targetW && h == targetH && fbo) return;
        FreeTargets();
        targetW = w;
        targetH = h;
        int samples = options.msaaSamples;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &colorRb);
        glBindRenderbuffer(GL_RENDERBUFFER, colorRb);
        if (samples > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
        glGenRenderbuffers(1, &depthRb);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
        if (samples > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb);
        if (samples > 0) {
            glGenFramebuffers(1, &resolveFbo);
            glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
            glGenRenderbuffers(1, &resolveRb);
            glBindRenderbuffer(GL_RENDERBUFFER, resolveRb);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveRb);
        } else {
            resolveFbo = fbo;
        }
        hasFrame = false;
    }

    MeshGpu& Upload(const std::shared_ptr<const Mesh>& meshPtr) {
        const Mesh& mesh = *meshPtr;
        MeshGpu& g = meshes[&mesh];
        if (g.vao && g.owner.lock() != meshPtr) FreeMesh(g);  // a new mesh at a reused address
        g.lastFrame = frame;
        if (!g.vao) {
            g.owner = meshPtr;
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            const GLsizei stride = kVertexFloats * sizeof(float);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            for (int c = 0; c < 4; ++c) {
                glEnableVertexAttribArray(3 + c);
                glVertexAttribDivisor(3 + c, 1);
            }
        } else {
            glBindVertexArray(g.vao);
        }
        if (g.version != mesh.version()) {
            const std::size_t n = mesh.vertices.size();
            vertexScratch.resize(n * kVertexFloats);
            const bool hasUv = mesh.uv.size() == n, hasColor = mesh.colors.size() == n;
            for (std::size_t i = 0; i < n; ++i) {
                float* v = &vertexScratch[i * kVertexFloats];
                v[0] = mesh.vertices[i].x;
                v[1] = mesh.vertices[i].y;
                v[2] = mesh.vertices[i].z;
                v[3] = hasUv ? mesh.uv[i].x : 0.0f;
                v[4] = hasUv ? mesh.uv[i].y : 0.0f;
                Color c = hasColor ? mesh.colors[i] : Color::white();
                v[5] = c.r;
                v[6] = c.g;
                v[7] = c.b;
                v[8] = c.a;
            }
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            const auto bytes = static_cast<GLsizeiptr>(vertexScratch.size() * sizeof(float));
            if (n == g.vertexCount && n > 0)
                glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertexScratch.data());
            else
                glBufferData(GL_ARRAY_BUFFER, bytes, vertexScratch.data(), GL_DYNAMIC_DRAW);
            g.vertexCount = n;
            if (g.topologyVersion != mesh.topologyVersion() || g.indexCount != mesh.triangles.size()) {
                // Out-of-range indices would read past the vertex buffer; draw such a mesh as empty.
                const bool valid = mesh.IsValid();
                std::vector<GLuint> idx;
                if (valid) idx.assign(mesh.triangles.begin(), mesh.triangles.end());
                const auto ibytes = static_cast<GLsizeiptr>(idx.size() * sizeof(GLuint));
                if (idx.size() == g.indexCount && !idx.empty())
                    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes, idx.data());
                else
                    glBufferData(GL_ELEMENT_ARRAY_BUFFER, ibytes, idx.data(), GL_DYNAMIC_DRAW);
                g.indexCount = idx.size();
                g.topologyVersion = mesh.topologyVersion();
            }
            g.version = mesh.version();
        }
        return g;
    }

    GLuint TextureFor(const std::shared_ptr<const Texture>& texPtr) {
        if (!texPtr || texPtr->image().empty()) return whiteTexture;
        const Texture& tex = *texPtr;
        TextureGpu& g = textures[&tex];
        if (g.id && g.owner.lock() != texPtr) {
            glDeleteTextures(1, &g.id);
            g = TextureGpu{};
        }
        g.lastFrame = frame;
        if (!g.id) {
            g.owner = texPtr;
            glGenTextures(1, &g.id);
            glBindTexture(GL_TEXTURE_2D, g.id);
            GLint filter = tex.filter() == Texture::Filter::Nearest ? GL_NEAREST : GL_LINEAR;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        glBindTexture(GL_TEXTURE_2D, g.id);
        if (g.version != tex.version()) {
            // Image rows run top to bottom; GL's first row is v = 0, the bottom. Upload flipped so
            // v = 1 is the picture's top.
            const Image& img = tex.image();
            std::vector<std::uint8_t> flipped(img.pixels().size());
            const std::size_t row = static_cast<std::size_t>(img.width()) * 4;
            for (int y = 0; y < img.height(); ++y)
                std::memcpy(&flipped[static_cast<std::size_t>(y) * row],
                            &img.pixels()[static_cast<std::size_t>(img.height() - 1 - y) * row], row);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            if (g.width == img.width() && g.height == img.height())
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, img.width(), img.height(), GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
            else
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width(), img.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             flipped.data());
            g.width = img.width();
            g.height = img.height();
            g.version = tex.version();
        }
        return g.id;
    }

    // Frees GPU copies of meshes and textures that were not drawn for a while or whose owner is gone.
    void Sweep() {
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (it->second.owner.expired() || frame - it->second.lastFrame > 120) {
                FreeMesh(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textures.begin(); it != textures.end();) {
            if (it->second.owner.expired() || frame - it->second.lastFrame > 120) {
                glDeleteTextures(1, &it->second.id);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
    }
};

std::unique_ptr<GlRenderer> GlRenderer::Create(GlContext& context, std::string* error) {
    return Create(context, Options{}, error);
}

std::unique_ptr<GlRenderer> GlRenderer::Create(GlContext& context, const Options& options, std::string* error) {
    auto impl = std::make_unique<Impl>();
    impl->context = &context;
    impl->options = options;
    const std::string prefix = context.isGles() ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                                : "#version 330 core\n";
    std::string err;
    impl->scene.id = LinkProgram(prefix, kSceneVs, kSceneFs, err);
    impl->sky.id = LinkProgram(prefix, kFullscreenVs, kSkyFs, err);
    impl->vignette.id = LinkProgram(prefix, kFullscreenVs, kVignetteFs, err);
    impl->ui.id = LinkProgram(prefix, k2dVs, k2dFs, err);
    if (!impl->scene.id || !impl->sky.id || !impl->vignette.id || !impl->ui.id) {
        if (error) *error = "GL shaders failed: " + err;
        return nullptr;
    }
    glGenTextures(1, &impl->whiteTexture);
    glBindTexture(GL_TEXTURE_2D, impl->whiteTexture);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenBuffers(1, &impl->instanceVbo);
    glGenVertexArrays(1, &impl->emptyVao);
    glGenVertexArrays(1, &impl->uiVao);
    glGenBuffers(1, &impl->uiVbo);
    glBindVertexArray(impl->uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, impl->uiVbo);
    const GLsizei stride = k2dFloats * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
    glBindVertexArray(0);
    return std::make_unique<GlRenderer>(std::move(impl));
}

GlRenderer::GlRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

GlRenderer::~GlRenderer() = default;

int GlRenderer::width() const {
    int w = 0, h = 0;
    impl_->context->DrawableSize(w, h);
    return w;
}

int GlRenderer::height() const {
    int w = 0, h = 0;
    impl_->context->DrawableSize(w, h);
    return h;
}

void GlRenderer::RenderFrame(const RenderView& view, const RenderLight& light, const std::vector<DrawItem>& items,
                             const std::vector<Batch>& batches, const std::vector<Quad2D>& quads,
                             const std::vector<Batch2D>& batches2D, RenderStats& stats) {
    Impl& d = *impl_;
    ++d.frame;
    int w = 0, h = 0;
    d.context->DrawableSize(w, h);
    w = std::max(w, 1);
    h = std::max(h, 1);
    d.EnsureTargets(w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);  // meshes from the game may wind either way; depth sorts it out
    glDepthMask(GL_TRUE);
    const Color bg = view.background;
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    int calls = 0;

    // Sky: background at the bottom, lifted toward white at the top.
    if (view.skyGradient) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glUseProgram(d.sky.id);
        Color top = Color::Lerp(bg, Color::white(), 0.45f);
        glUniform3f(d.sky.Loc("uTop"), top.r, top.g, top.b);
        glUniform3f(d.sky.Loc("uBottom"), bg.r, bg.g, bg.b);
        glBindVertexArray(d.emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++calls;
    }

    // Scene.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glUseProgram(d.scene.id);
    Matrix4x4 viewProj = view.projection * view.view;
    glUniformMatrix4fv(d.scene.Loc("uViewProj"), 1, GL_FALSE, viewProj.data());
    Vector3 toLight = (-light.direction).normalized();
    if (toLight == Vector3{}) toLight = Vector3::up();
    glUniform3f(d.scene.Loc("uToLight"), toLight.x, toLight.y, toLight.z);
    glUniform3f(d.scene.Loc("uLightColor"), light.color.r * light.intensity, light.color.g * light.intensity,
                light.color.b * light.intensity);
    glUniform3f(d.scene.Loc("uAmbientSky"), light.ambientSky.r, light.ambientSky.g, light.ambientSky.b);
    glUniform3f(d.scene.Loc("uAmbientGround"), light.ambientGround.r, light.ambientGround.g, light.ambientGround.b);
    glUniform3f(d.scene.Loc("uCameraPos"), view.cameraPosition.x, view.cameraPosition.y, view.cameraPosition.z);
    glUniform3f(d.scene.Loc("uFogColor"), bg.r, bg.g, bg.b);
    glUniform2f(d.scene.Loc("uFog"), view.fogStart, view.fogEnd);
    glUniform1i(d.scene.Loc("uTex"), 0);
    glActiveTexture(GL_TEXTURE0);

    // All instance matrices of the frame in one upload; each batch points at its slice.
    d.instanceData.resize(items.size() * 16);
    for (std::size_t i = 0; i < items.size(); ++i) std::memcpy(&d.instanceData[i * 16], items[i].model.data(), 64);
    glBindBuffer(GL_ARRAY_BUFFER, d.instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.instanceData.size() * sizeof(float)), nullptr, GL_STREAM_DRAW);
    if (!d.instanceData.empty())
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(d.instanceData.size() * sizeof(float)),
                        d.instanceData.data());

    // Opaque batches first, then the translucent ones (main colour alpha below 1) without
    // depth writes.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        } else {
            glDisable(GL_BLEND);
        }
        for (const Batch& b : batches) {
            const DrawItem& first = items[b.first];
            const Material& m = *first.material;
            Color c = m.color();
            if ((c.a < 0.999f) != (pass == 1)) continue;
            Impl::MeshGpu& g = d.Upload(first.mesh);
            if (g.indexCount == 0) continue;
            glBindBuffer(GL_ARRAY_BUFFER, d.instanceVbo);
            for (int col = 0; col < 4; ++col)
                glVertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, 64,
                                      reinterpret_cast<void*>(b.first * 64 + static_cast<std::size_t>(col) * 16));
            glUniform4f(d.scene.Loc("uColor"), c.r, c.g, c.b, c.a);
            Color e = m.effectiveEmission();
            glUniform3f(d.scene.Loc("uEmission"), e.r, e.g, e.b);
            glUniform1f(d.scene.Loc("uLit"), m.shaderName() == Shader::kUnlit ? 0.0f : 1.0f);
            glBindTexture(GL_TEXTURE_2D, d.TextureFor(m.mainTexture()));
            glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(g.indexCount), GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(b.count));
            ++calls;
        }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);

    if (view.vignette > 0.0f) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ZERO, GL_SRC_COLOR);  // multiply
        glUseProgram(d.vignette.id);
        glUniform1f(d.vignette.Loc("uStrength"), std::min(view.vignette, 1.0f));
        glBindVertexArray(d.emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++calls;
    }

    // 2D pass: pixels, origin bottom left, straight alpha.
    if (!quads.empty()) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(d.ui.id);
        glUniform2f(d.ui.Loc("uTarget"), static_cast<float>(w), static_cast<float>(h));
        glUniform1i(d.ui.Loc("uTex"), 0);
        d.uiData.resize(quads.size() * 6 * k2dFloats);
        for (std::size_t i = 0; i < quads.size(); ++i) {
            const Quad2D& q = quads[i];
            const float x0 = q.rect.x, y0 = q.rect.y, x1 = q.rect.x + q.rect.width, y1 = q.rect.y + q.rect.height;
            const float px[4] = {x0, x1, x1, x0}, py[4] = {y0, y0, y1, y1};
            const float u[4] = {q.uvMin.x, q.uvMax.x, q.uvMax.x, q.uvMin.x}, v[4] = {q.uvMin.y, q.uvMin.y, q.uvMax.y, q.uvMax.y};
            static constexpr int order[6] = {0, 1, 2, 0, 2, 3};
            for (int k = 0; k < 6; ++k) {
                const int c = order[k];
                float* o = &d.uiData[(i * 6 + static_cast<std::size_t>(k)) * k2dFloats];
                Color col = q.color * q.corners[c];
                o[0] = px[c];
                o[1] = py[c];
                o[2] = u[c];
                o[3] = v[c];
                o[4] = col.r;
                o[5] = col.g;
                o[6] = col.b;
                o[7] = col.a;
            }
        }
        glBindVertexArray(d.uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, d.uiVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.uiData.size() * sizeof(float)), d.uiData.data(),
                     GL_STREAM_DRAW);
        for (const Batch2D& b : batches2D) {
            if (b.clipped) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(static_cast<GLint>(std::floor(b.clip.x)), static_cast<GLint>(std::floor(b.clip.y)),
                          static_cast<GLsizei>(std::ceil(b.clip.width)), static_cast<GLsizei>(std::ceil(b.clip.height)));
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            glBindTexture(GL_TEXTURE_2D, d.TextureFor(quads[b.firstQuad].texture));
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.firstQuad * 6), static_cast<GLsizei>(b.count * 6));
            ++calls;
        }
        glDisable(GL_SCISSOR_TEST);
    }
    glDisable(GL_BLEND);
    glBindVertexArray(0);

    if (d.resolveFbo != d.fbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.resolveFbo);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    d.hasFrame = true;
    stats.drawCalls = calls;
    if (d.frame % 60 == 0) d.Sweep();
}

Image GlRenderer::ReadPixels() {
    Impl& d = *impl_;
    if (!d.hasFrame) return Image::Failed("no frame has been rendered yet");
    const int w = d.targetW, h = d.targetH;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.resolveFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    Image image(w, h, std::move(px));
    image.FlipVertically();  // GL reads bottom row first
    return image;
}

bool GlRenderer::CaptureToPng(const std::filesystem::path& path, std::string* error) {
    Image image = ReadPixels();
    if (image.empty()) {
        if (error) *error = image.error();
        return false;
    }
    return image.EncodePng(path, error);
}

void GlRenderer::Present() {
    Impl& d = *impl_;
    if (d.hasFrame) {
        int w = 0, h = 0;
        d.context->DrawableSize(w, h);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, d.resolveFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, d.targetW, d.targetH, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    d.context->SwapBuffers();
}
