#include "engine/render/GlRenderer.h"

#include "engine/render/GlApi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "engine/math/Bounds.h"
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
uniform vec3 uCameraPos;
uniform vec2 uFog;
uniform mat4 uShadowMatrix;
out vec3 vWorld;
out vec2 vUv;
out vec4 vColor;
out float vFog;
out vec3 vShadow;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vUv = aUv;
    vColor = aColor;
    // Distance fog varies little across a triangle, and the light's projection is affine: both
    // are interpolated from the vertices.
    vFog = uFog.y > uFog.x ? clamp((distance(world.xyz, uCameraPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0) : 0.0;
    vShadow = (uShadowMatrix * world).xyz;
    gl_Position = uViewProj * world;
}
)";

// Colours arrive as written (sRGB) and are lit in linear space; the frame stores sRGB: encoded
// by an sRGB frame buffer, or by the shader itself where the target is plain 8-bit (uEncode = 1,
// the edge-filtered scene, which the filter then reads without decoding).
// The vignette darkens toward the corners of the target (strength, 1 / width, 1 / height).
constexpr const char* kColourSpace = R"(
vec3 ToLinear(vec3 c) { return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c)); }
vec3 ToSrgb(vec3 c) { return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c)); }
// Within about half a level of 8 bits of ToSrgb for colours in [0, 1], from square roots only
// (a software rasteriser's pow is far dearer).
vec3 ToSrgbFast(vec3 c) {
    vec3 s1 = sqrt(max(c, 0.0)), s2 = sqrt(s1), s3 = sqrt(s2);
    return min(0.585122381 * s1 + 0.783140355 * s2 - 0.368262736 * s3, c * 12.92);
}
)";

constexpr const char* kCommonFs = R"(
uniform vec3 uVignette;
uniform float uEncode;
vec3 Out(vec3 c) { return uEncode > 0.5 ? ToSrgb(c) : c; }
float Vignette() {
    if (uVignette.x <= 0.0) return 1.0;
    float d = length(gl_FragCoord.xy * uVignette.yz * 2.0 - 1.0);
    float k = 1.0 - uVignette.x * smoothstep(0.55, 1.45, d);
    return k * k;  // about the darkening the same strength gave in sRGB
}
)";

constexpr const char* kSceneFs = R"(
in vec3 vWorld;
in vec2 vUv;
in vec4 vColor;
in float vFog;
in vec3 vShadow;
out vec4 fragColor;
// Compiled in variants (a software rasteriser runs both sides of a branch): TINTED (vertex
// colours or a texture take part), LIT, SHADOWS (received), ENCODE (into a plain target).
uniform vec4 uColor;  // linear
uniform vec3 uEmission;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFogColor;
uniform sampler2D uTex;
// Shadows: the map (compared in hardware, bilinear: each tap is a 2 x 2 PCF), the normal offset
// in map coordinates per unit of world normal, and (strength for this batch, one texel in map
// units). vShadow is the world position in map coordinates, from the vertex shader.
uniform sampler2DShadow uShadowMap;
uniform mat3 uShadowNormal;
uniform vec2 uShadow;

float Lit(vec3 n, float diffuse) {
    if (uShadow.x <= 0.0 || diffuse <= 0.0) return 1.0;
    // Offsetting along the face normal keeps lit faces from shadowing themselves.
    vec3 p = vShadow + uShadowNormal * n;
    vec2 edge = abs(p.xy - 0.5) * 2.0;
    float fade = smoothstep(0.8, 1.0, max(edge.x, edge.y));
    if (fade >= 1.0 || p.z >= 1.0) return 1.0;
    // Two taps a texel and a half apart along the diagonal, each a bilinear 2 x 2 comparison.
    float t = uShadow.y * 0.75;
    float s = texture(uShadowMap, vec3(p.xy - t, p.z)) + texture(uShadowMap, vec3(p.xy + t, p.z));
    s *= 0.5;
    return mix(1.0 - uShadow.x * (1.0 - s), 1.0, fade);
}

void main() {
    // Face normal from screen-space derivatives: flat shading, always facing the viewer. The
    // world is left-handed, so up x right points toward the camera.
    vec3 n = normalize(cross(dFdy(vWorld), dFdx(vWorld)));
    vec4 base = uColor;
#if TINTED
    vec4 tint = vColor * texture(uTex, vUv);
    base *= vec4(ToLinear(tint.rgb), tint.a);
#endif
    vec3 rgb = base.rgb;
#if LIT
    float diffuse = max(dot(n, uToLight), 0.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
#if SHADOWS
    diffuse *= Lit(n, diffuse);
#endif
    rgb *= ambient + uLightColor * diffuse;
#endif
    rgb += uEmission;
    rgb = mix(rgb, uFogColor, vFog * vFog);
#if !ENCODE
    rgb *= Vignette();  // the edge filter applies it to the encoded scene
#endif
#if ENCODE
    rgb = ToSrgbFast(rgb);
#endif
    fragColor = vec4(rgb, base.a);
}
)";

// Depth only, from the light.
constexpr const char* kShadowVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uLightViewProj;
void main() {
    gl_Position = uLightViewProj * (mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPos, 1.0));
}
)";

constexpr const char* kShadowFs = R"(
void main() {}
)";

// A full-screen triangle from gl_VertexID; no vertex buffer. At the far plane, so the sky drawn
// after the opaque scene only shades what the scene left empty.
constexpr const char* kFullscreenVs = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

// The full screen as a grid of uGrid cells, two triangles each from gl_VertexID, at the far plane.
// The sky's gradient and the vignette change slowly across the screen, so they are worked out at
// the grid's corners and interpolated rather than per pixel: vSky, the sky (sRGB when uEncode = 1,
// else linear), and vShade, the vignette as a factor on stored sRGB values. uTop and uBottom are
// linear.
constexpr const char* kScreenGridVs = R"(
uniform ivec2 uGrid;
uniform vec3 uTop;
uniform vec3 uBottom;
uniform float uVignetteStrength;
uniform float uEncode;
out vec2 vUv;
out vec3 vSky;
out float vShade;
void main() {
    int cell = gl_VertexID / 6, corner = gl_VertexID % 6;  // corners 0 1 2, 0 2 3 of the cell
    ivec2 c = ivec2(cell % uGrid.x, cell / uGrid.x);
    c += ivec2(corner == 1 || corner == 2 || corner == 4 ? 1 : 0, corner >= 2 && corner != 3 ? 1 : 0);
    vec2 uv = vec2(c) / vec2(uGrid);
    vUv = uv;
    float k = 1.0 - uVignetteStrength * smoothstep(0.55, 1.45, length(uv * 2.0 - 1.0));
    vec3 sky = mix(uBottom, uTop, smoothstep(0.0, 1.0, uv.y)) * k * k;
    vSky = uEncode > 0.5 ? ToSrgb(sky) : sky;
    vShade = pow(k, 2.0 / 2.2);  // k * k in linear light
    gl_Position = vec4(uv * 2.0 - 1.0, 1.0, 1.0);
}
)";

constexpr const char* kSkyFs = R"(
in vec3 vSky;
out vec4 fragColor;
void main() {
    fragColor = vec4(vSky, 1.0);
}
)";

// Shows the finished (sRGB) frame in the window, whose buffer takes the stored values as they are.
// An sRGB frame texture decodes to linear, so uEncode = 1 there; a plain one holds the values.
constexpr const char* kPresentFs = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uFrame;
void main() {
    fragColor = vec4(Out(texture(uFrame, vUv).rgb), 1.0);
}
)";

// Edge smoothing without multisampling: an FXAA-style filter over the finished scene, which holds
// sRGB values in a plain 8-bit texture (cheap to read on a software rasteriser; luma as seen) and
// alpha 0 where nothing was drawn: there the sky (the same gradient and vignette as kSkyFs) shows
// through, so the sky costs no pass of its own; the scene's vignette is applied here too. Where
// the luma of the four diagonal neighbours shows an edge, the pixel is the mean of two bilinear
// taps a sixth of the edge vector either side along it; flat areas keep the centre. (A software
// rasteriser runs every tap for every pixel, so the filter keeps to six.) uTexel: one pixel in
// texture coordinates.
constexpr const char* kSmoothFs = R"(
in vec2 vUv;
in vec3 vSky;
in float vShade;
out vec4 fragColor;
uniform sampler2D uScene;
uniform vec2 uTexel;
vec3 Over(vec4 c) { return c.rgb * vShade + (1.0 - c.a) * vSky; }  // premultiplied scene over the sky
vec3 At(ivec2 p, ivec2 last) { return Over(texelFetch(uScene, clamp(p, ivec2(0), last), 0)); }
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy), last = textureSize(uScene, 0) - 1;
    vec3 m = At(p, last);
    float lNW = Luma(At(p + ivec2(-1, 1), last));
    float lNE = Luma(At(p + ivec2(1, 1), last));
    float lSW = Luma(At(p + ivec2(-1, -1), last));
    float lSE = Luma(At(p + ivec2(1, -1), last));
    float lM = Luma(m);
    float lMin = min(lM, min(min(lNW, lNE), min(lSW, lSE)));
    float lMax = max(lM, max(max(lNW, lNE), max(lSW, lSE)));
    if (lMax - lMin < max(0.0625, lMax * 0.125)) {
        fragColor = vec4(m, 1.0);
        return;
    }
    vec2 dir = vec2(-((lNW + lNE) - (lSW + lSE)), (lNW + lSW) - (lNE + lSE));
    float reduce = max((lNW + lNE + lSW + lSE) * 0.03125, 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * uTexel;
    vec3 a = 0.5 * (Over(textureLod(uScene, vUv - dir / 6.0, 0.0)) + Over(textureLod(uScene, vUv + dir / 6.0, 0.0)));
    fragColor = vec4(a, 1.0);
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

// The 2D pass blends in sRGB where the frame buffer lets it store values as they are (a plain
// frame, or desktop GL with sRGB writes off), as the screens were designed; OpenGL ES always
// encodes into an sRGB frame, so there the
// colour is linearised first (uLinear = 1) and blending happens in linear space.
constexpr const char* k2dFs = R"(
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uTex;
uniform float uLinear;
void main() {
    vec4 c = vColor * texture(uTex, vUv);
    fragColor = uLinear > 0.5 ? vec4(ToLinear(c.rgb), c.a) : c;
}
)";

Color ToLinear(Color c) {
    auto f = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return {f(c.r), f(c.g), f(c.b), c.a};
}

GLuint CompileShader(GLenum type, const std::string& prefix, const char* body, std::string& error) {
    GLuint shader = glCreateShader(type);
    std::string source = prefix + kColourSpace + (type == GL_FRAGMENT_SHADER ? kCommonFs : "") + body;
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
    Program sky, present, ui, shadow, smooth;
    // The scene shader's variants by SceneFlags, compiled on first use; `frameSet`: the frame
    // whose uniforms a variant holds.
    enum SceneFlags { kTinted = 1, kLit = 2, kShadowed = 4, kSceneVariants = 8 };
    Program scene[kSceneVariants];
    std::uint64_t frameSet[kSceneVariants] = {};
    std::string prefix;

    Program* Scene(int flags) {
        Program& p = scene[flags];
        if (!p.id) {
            std::string err;
            p.id = LinkProgram(SceneDefines(flags), kSceneVs, kSceneFs, err);
        }
        return p.id ? &p : nullptr;
    }
    std::string SceneDefines(int flags) const {
        auto def = [](const char* name, bool on) { return std::string("#define ") + name + (on ? " 1\n" : " 0\n"); };
        return prefix + def("TINTED", flags & kTinted) + def("LIT", flags & kLit) + def("SHADOWS", flags & kShadowed) +
               def("ENCODE", smoothEdges);
    }

    struct MeshGpu {
        std::weak_ptr<const Mesh> owner;  // detects a different mesh at a reused address
        GLuint vao = 0, vbo = 0, ibo = 0;
        std::uint64_t version = 0, topologyVersion = 0;
        std::size_t vertexCount = 0, indexCount = 0;
        std::uint64_t lastFrame = 0;
        Bounds bounds;  // of the uploaded vertices, mesh space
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
    std::vector<std::pair<float, std::size_t>> drawOrder;  // RenderFrame's batch order (storage kept)

    // Frame targets, sRGB: `fbo` is what the scene is drawn into (multisampled when asked; with
    // edge smoothing instead, the texture `sceneTex`), `resolveFbo` with the texture `resolveTex`
    // the single-sampled frame read back and shown (the same as `fbo` with neither).
    GLuint fbo = 0, colorRb = 0, depthRb = 0, sceneTex = 0;
    GLuint resolveFbo = 0, resolveTex = 0;
    bool smoothEdges = false;  // in use: asked for, and no multisampling
    int targetW = 0, targetH = 0;
    int samples = 0;  // in use: the asked number limited to what the driver offers
    // The shadow map: a depth texture seen from the light.
    GLuint shadowFbo = 0, shadowTex = 0;
    std::uint64_t frame = 0;
    bool hasFrame = false;

    ~Impl() {
        for (auto& [mesh, gpu] : meshes) FreeMesh(gpu);
        for (auto& [tex, gpu] : textures) glDeleteTextures(1, &gpu.id);
        for (Program* p : {&sky, &present, &ui, &shadow, &smooth})
            if (p->id) glDeleteProgram(p->id);
        for (Program& p : scene)
            if (p.id) glDeleteProgram(p.id);
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteTextures(1, &shadowTex);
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
        if (resolveFbo && resolveFbo != fbo) glDeleteFramebuffers(1, &resolveFbo);
        if (fbo) {
            glDeleteFramebuffers(1, &fbo);
            glDeleteRenderbuffers(1, &colorRb);
            glDeleteRenderbuffers(1, &depthRb);
        }
        glDeleteTextures(1, &resolveTex);
        glDeleteTextures(1, &sceneTex);
        fbo = colorRb = depthRb = resolveFbo = resolveTex = sceneTex = 0;
        targetW = targetH = 0;
    }

    void EnsureTargets(int w, int h) {
        if (w == targetW && h == targetH && fbo) return;
        FreeTargets();
        targetW = w;
        targetH = h;
        // With the edge filter, plain 8-bit textures holding sRGB values the shaders encoded.
        auto frameTexture = [w, h, plain = smoothEdges] {
            GLuint t = 0;
            glGenTextures(1, &t);
            glBindTexture(GL_TEXTURE_2D, t);
            glTexImage2D(GL_TEXTURE_2D, 0, plain ? GL_RGBA8 : GL_SRGB8_ALPHA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            return t;
        };
        resolveTex = frameTexture();
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        if (smoothEdges) {
            sceneTex = frameTexture();
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneTex, 0);
        } else if (samples > 0) {
            glGenRenderbuffers(1, &colorRb);
            glBindRenderbuffer(GL_RENDERBUFFER, colorRb);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_SRGB8_ALPHA8, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
        } else {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTex, 0);
        }
        glGenRenderbuffers(1, &depthRb);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
        if (samples > 0) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        else glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb);
        if (samples > 0 || smoothEdges) {
            glGenFramebuffers(1, &resolveFbo);
            glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTex, 0);
        } else {
            resolveFbo = fbo;
        }
        hasFrame = false;
    }

    // The depth texture the light's view is drawn into, made on first use.
    void EnsureShadowMap() {
        if (shadowFbo || options.shadowMapSize <= 0) return;
        const int size = options.shadowMapSize;
        glGenTextures(1, &shadowTex);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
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
            g.bounds = Bounds(n ? mesh.vertices[0] : Vector3{}, Vector3{});
            for (std::size_t i = 0; i < n; ++i) {
                g.bounds.Encapsulate(mesh.vertices[i]);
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
            if (n == g.vertexCount && n > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertexScratch.data());
            else glBufferData(GL_ARRAY_BUFFER, bytes, vertexScratch.data(), GL_DYNAMIC_DRAW);
            g.vertexCount = n;
            if (g.topologyVersion != mesh.topologyVersion() || g.indexCount != mesh.triangles.size()) {
                // Out-of-range indices would read past the vertex buffer; draw such a mesh as empty.
                const bool valid = mesh.IsValid();
                std::vector<GLuint> idx;
                if (valid) idx.assign(mesh.triangles.begin(), mesh.triangles.end());
                const auto ibytes = static_cast<GLsizeiptr>(idx.size() * sizeof(GLuint));
                if (idx.size() == g.indexCount && !idx.empty())
                    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes, idx.data());
                else glBufferData(GL_ELEMENT_ARRAY_BUFFER, ibytes, idx.data(), GL_DYNAMIC_DRAW);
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
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, img.width(), img.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                                flipped.data());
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
    // OpenGL ES gives sampler2DShadow no default precision.
    const std::string prefix = context.isGles() ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                                  "precision highp sampler2DShadow;\n"
                                                : "#version 330 core\n";
    std::string err;
    impl->prefix = prefix;
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    impl->samples = std::clamp(options.msaaSamples, 0, std::max(0, static_cast<int>(maxSamples)));
    if (impl->samples == 1) impl->samples = 0;
    impl->smoothEdges = options.smoothEdges && impl->samples == 0;
    // The fullest variant now, so a shader error shows at once; the others on first use.
    const int full = Impl::kTinted | Impl::kLit | Impl::kShadowed;
    impl->scene[full].id = LinkProgram(impl->SceneDefines(full), kSceneVs, kSceneFs, err);
    impl->sky.id = LinkProgram(prefix, kScreenGridVs, kSkyFs, err);
    impl->present.id = LinkProgram(prefix, kFullscreenVs, kPresentFs, err);
    impl->ui.id = LinkProgram(prefix, k2dVs, k2dFs, err);
    impl->shadow.id = LinkProgram(prefix, kShadowVs, kShadowFs, err);
    impl->smooth.id = LinkProgram(prefix, kScreenGridVs, kSmoothFs, err);
    if (!impl->scene[full].id || !impl->sky.id || !impl->present.id || !impl->ui.id || !impl->shadow.id ||
        !impl->smooth.id) {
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

namespace {

// World -> shadow-map coordinates ([0, 1] in x, y and depth) of an orthographic view along the
// light covering the square of half side `radius` around `center`. The centre is snapped to whole
// texels so that the shadows' edges stay still while the camera glides.
Matrix4x4 ShadowMatrix(const RenderLight& light, int mapSize, Matrix4x4& lightViewProj) {
    Vector3 dir = light.direction.normalized();
    if (dir == Vector3{}) dir = Vector3::down();
    const Quaternion rotation = Quaternion::LookRotation(dir,
                                                         std::fabs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up());
    const Matrix4x4 view = Matrix4x4::View({0, 0, 0}, rotation);
    const float r = std::max(light.shadowRadius, 0.5f);
    Vector3 c = view.MultiplyPoint3x4(light.shadowCenter);
    const float texel = 2.0f * r / static_cast<float>(std::max(mapSize, 1));
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    const float depth = 2.0f * r + 10.0f;  // tall items and the hole's depth stay inside
    const Matrix4x4 projection = Matrix4x4::Orthographic(c.x - r, c.x + r, c.y - r, c.y + r, -c.z - depth,
                                                         -c.z + depth);
    lightViewProj = projection * view;
    Matrix4x4 bias = Matrix4x4::identity();
    for (int i = 0; i < 3; ++i) {
        bias.at(i, i) = 0.5f;
        bias.at(i, 3) = 0.5f;
    }
    return bias * lightViewProj;
}

// Distance from `eye` to the nearest point of the world box around a mesh-space box placed by `model`.
float NearestDistance(const Matrix4x4& model, const Bounds& box, Vector3 eye) {
    const Vector3 c = model.MultiplyPoint3x4(box.center), e = box.extents;
    float sum = 0.0f;
    for (int r = 0; r < 3; ++r) {
        const float extent = std::fabs(model.at(r, 0)) * e.x + std::fabs(model.at(r, 1)) * e.y +
                             std::fabs(model.at(r, 2)) * e.z;
        const float centre = r == 0 ? c.x : r == 1 ? c.y : c.z, at = r == 0 ? eye.x : r == 1 ? eye.y : eye.z;
        const float gap = std::max(std::fabs(at - centre) - extent, 0.0f);
        sum += gap * gap;
    }
    return std::sqrt(sum);
}

// The screen grid's cells: fine enough that the interpolated sky and vignette match the exact ones.
constexpr int kGridColumns = 12, kGridRows = 20;

// Draws `program` (kScreenGridVs) over the whole target with the sky's colours and the vignette.
template <class Program>
void DrawScreenGrid(Program& program, Color top, Color bottom, float vignette, float encode, GLuint emptyVao) {
    glUseProgram(program.id);
    glUniform2i(program.Loc("uGrid"), kGridColumns, kGridRows);
    glUniform3f(program.Loc("uTop"), top.r, top.g, top.b);
    glUniform3f(program.Loc("uBottom"), bottom.r, bottom.g, bottom.b);
    glUniform1f(program.Loc("uVignetteStrength"), vignette);
    glUniform1f(program.Loc("uEncode"), encode);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, kGridColumns * kGridRows * 6);
}

void SetSrgbWrites(bool gles, bool on) {
    if (gles) return;  // OpenGL ES always encodes into an sRGB buffer
    if (on) glEnable(GL_FRAMEBUFFER_SRGB);
    else glDisable(GL_FRAMEBUFFER_SRGB);
}

}  // namespace

void GlRenderer::RenderFrame(const RenderView& view, const RenderLight& light, const std::vector<DrawItem>& items,
                             const std::vector<Batch>& batches, const std::vector<Quad2D>& quads,
                             const std::vector<Batch2D>& batches2D, RenderStats& stats) {
    Impl& d = *impl_;
    const bool gles = d.context->isGles();
    ++d.frame;
    int w = 0, h = 0;
    d.context->DrawableSize(w, h);
    w = std::max(w, 1);
    h = std::max(h, 1);
    d.EnsureTargets(w, h);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);  // meshes from the game may wind either way; depth sorts it out
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    int calls = 0;

    // All instance matrices of the frame in one upload; each batch points at its slice.
    d.instanceData.resize(items.size() * 16);
    for (std::size_t i = 0; i < items.size(); ++i) std::memcpy(&d.instanceData[i * 16], items[i].model.data(), 64);
    glBindBuffer(GL_ARRAY_BUFFER, d.instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.instanceData.size() * sizeof(float)), nullptr,
                 GL_STREAM_DRAW);
    if (!d.instanceData.empty())
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(d.instanceData.size() * sizeof(float)),
                        d.instanceData.data());
    auto bindBatch = [&d, &items](const Batch& b) -> Impl::MeshGpu* {
        Impl::MeshGpu& g = d.Upload(items[b.first].mesh);
        if (g.indexCount == 0) return nullptr;
        glBindBuffer(GL_ARRAY_BUFFER, d.instanceVbo);
        for (int col = 0; col < 4; ++col)
            glVertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, 64,
                                  reinterpret_cast<void*>(b.first * 64 + static_cast<std::size_t>(col) * 16));
        return &g;
    };
    auto translucent = [&items](const Batch& b) { return items[b.first].material->color().a < 0.999f; };

    // Shadow map: the opaque casters seen from the light.
    const bool shadows = light.shadows && light.shadowStrength > 0.0f && d.options.shadowMapSize > 0;
    Matrix4x4 shadowMatrix = Matrix4x4::identity();
    if (shadows) {
        d.EnsureShadowMap();
        Matrix4x4 lightViewProj;
        shadowMatrix = ShadowMatrix(light, d.options.shadowMapSize, lightViewProj);
        glBindFramebuffer(GL_FRAMEBUFFER, d.shadowFbo);
        glViewport(0, 0, d.options.shadowMapSize, d.options.shadowMapSize);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2.0f);
        glUseProgram(d.shadow.id);
        glUniformMatrix4fv(d.shadow.Loc("uLightViewProj"), 1, GL_FALSE, lightViewProj.data());
        for (const Batch& b : batches) {
            if (!items[b.first].castShadows || translucent(b)) continue;
            Impl::MeshGpu* g = bindBatch(b);
            if (!g) continue;
            glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(g->indexCount), GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(b.count));
            ++calls;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    glViewport(0, 0, w, h);
    SetSrgbWrites(gles, true);
    const Color bg = ToLinear(view.background);
    if (d.smoothEdges) glClearColor(0.0f, 0.0f, 0.0f, 0.0f);  // the filter puts the sky where alpha stayed 0
    else glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const float vignette = std::clamp(view.vignette, 0.0f, 1.0f);
    const float invW = 1.0f / static_cast<float>(w), invH = 1.0f / static_cast<float>(h);

    // Scene.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    const Matrix4x4 viewProj = view.projection * view.view;
    Vector3 toLight = (-light.direction).normalized();
    if (toLight == Vector3{}) toLight = Vector3::up();
    const Color lightColor = ToLinear(light.color) * light.intensity;
    const Color sky = ToLinear(light.ambientSky), ground = ToLinear(light.ambientGround);
    const float encode = d.smoothEdges ? 1.0f : 0.0f;
    const float texel = 1.0f / static_cast<float>(std::max(d.options.shadowMapSize, 1));
    const float normalOffset = 2.0f * std::max(light.shadowRadius, 0.5f) * texel * 1.5f;
    // The normal offset (keeps lit faces from shadowing themselves) in map coordinates.
    float shadowNormal[9];
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) shadowNormal[c * 3 + r] = shadowMatrix.at(r, c) * normalOffset;
    // Binds the scene variant for these flags, with the frame's uniforms the first time this frame.
    auto useScene = [&](int flags) -> Impl::Program* {
        Impl::Program* p = d.Scene(flags);
        if (!p) return nullptr;
        glUseProgram(p->id);
        if (d.frameSet[flags] == d.frame) return p;
        d.frameSet[flags] = d.frame;
        glUniformMatrix4fv(p->Loc("uViewProj"), 1, GL_FALSE, viewProj.data());
        glUniform3f(p->Loc("uToLight"), toLight.x, toLight.y, toLight.z);
        glUniform3f(p->Loc("uLightColor"), lightColor.r, lightColor.g, lightColor.b);
        glUniform3f(p->Loc("uAmbientSky"), sky.r, sky.g, sky.b);
        glUniform3f(p->Loc("uAmbientGround"), ground.r, ground.g, ground.b);
        glUniform3f(p->Loc("uCameraPos"), view.cameraPosition.x, view.cameraPosition.y, view.cameraPosition.z);
        glUniform3f(p->Loc("uFogColor"), bg.r, bg.g, bg.b);
        glUniform2f(p->Loc("uFog"), view.fogStart, view.fogEnd);
        glUniform3f(p->Loc("uVignette"), vignette, invW, invH);
        glUniform1i(p->Loc("uTex"), 0);
        glUniform1i(p->Loc("uShadowMap"), 1);
        glUniformMatrix4fv(p->Loc("uShadowMatrix"), 1, GL_FALSE, shadowMatrix.data());
        glUniformMatrix3fv(p->Loc("uShadowNormal"), 1, GL_FALSE, shadowNormal);
        return p;
    };
    if (shadows) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, d.shadowTex);
    }
    glActiveTexture(GL_TEXTURE0);

    // Opaque batches, the sky where they left the frame empty, then the translucent batches
    // (main colour alpha below 1) without depth writes.
    // Opaque batches nearest first, so the depth test spares the shading of what they hide.
    std::vector<std::pair<float, std::size_t>>& drawOrder = d.drawOrder;
    drawOrder.clear();
    for (std::size_t i = 0; i < batches.size(); ++i) {
        const Batch& b = batches[i];
        float nearest = 0.0f;
        if (!translucent(b)) {
            Impl::MeshGpu& g = d.Upload(items[b.first].mesh);
            nearest = std::numeric_limits<float>::max();
            for (std::size_t k = b.first; k < b.first + b.count; ++k)
                nearest = std::min(nearest, NearestDistance(items[k].model, g.bounds, view.cameraPosition));
        }
        drawOrder.emplace_back(nearest, i);
    }
    std::stable_sort(drawOrder.begin(), drawOrder.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    auto drawBatches = [&](bool translucentPass) {
        for (const auto& [key, index] : drawOrder) {
            const Batch& b = batches[index];
            if (translucent(b) != translucentPass) continue;
            const Material& m = *items[b.first].material;
            Impl::MeshGpu* g = bindBatch(b);
            if (!g) continue;
            const bool tinted = m.mainTexture() || !items[b.first].mesh->colors.empty();
            const bool lit = m.shaderName() != Shader::kUnlit;
            const float strength = shadows && items[b.first].receiveShadows ? std::min(light.shadowStrength, 1.0f)
                                                                            : 0.0f;
            Impl::Program* p = useScene((tinted ? Impl::kTinted : 0) | (lit ? Impl::kLit : 0) |
                                        (lit && strength > 0.0f ? Impl::kShadowed : 0));
            if (!p) continue;
            Color c = ToLinear(m.color());
            glUniform4f(p->Loc("uColor"), c.r, c.g, c.b, c.a);
            Color e = ToLinear(m.effectiveEmission());
            glUniform3f(p->Loc("uEmission"), e.r, e.g, e.b);
            glUniform2f(p->Loc("uShadow"), strength, texel);
            glBindTexture(GL_TEXTURE_2D, d.TextureFor(m.mainTexture()));
            glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(g->indexCount), GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(b.count));
            ++calls;
        }
    };
    drawBatches(false);

    // Sky: background at the bottom, lifted toward white at the top (a plain background still
    // takes the vignette); with the edge filter, drawn by the filter.
    const Color skyTop = view.skyGradient ? ToLinear(Color::Lerp(view.background, Color::white(), 0.45f)) : bg;
    if ((view.skyGradient || vignette > 0.0f) && !d.smoothEdges) {
        glDepthMask(GL_FALSE);
        DrawScreenGrid(d.sky, skyTop, bg, vignette, encode, d.emptyVao);
        ++calls;
    }

    glEnable(GL_BLEND);
    // Alpha accumulates as coverage, so what is drawn over the not-yet-drawn sky stays
    // premultiplied for the filter to put over it.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    drawBatches(true);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);

    // Resolve the multisampled scene, or smooth its edges into the frame; the 2D pass, whose
    // edges come from its textures, is drawn single-sampled on top.
    if (d.smoothEdges) {
        glBindFramebuffer(GL_FRAMEBUFFER, d.resolveFbo);
        glDisable(GL_BLEND);
        glUseProgram(d.smooth.id);
        glUniform1i(d.smooth.Loc("uScene"), 0);
        glUniform2f(d.smooth.Loc("uTexel"), invW, invH);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, d.sceneTex);
        DrawScreenGrid(d.smooth, skyTop, bg, vignette, 1.0f,
                       d.emptyVao);  // finishes the frame like the resolve: not counted
    } else if (d.resolveFbo != d.fbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.resolveFbo);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, d.resolveFbo);
    }

    // 2D pass: pixels, origin bottom left, straight alpha.
    if (!quads.empty()) {
        SetSrgbWrites(gles, false);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(d.ui.id);
        glUniform2f(d.ui.Loc("uTarget"), static_cast<float>(w), static_cast<float>(h));
        glUniform1i(d.ui.Loc("uTex"), 0);
        glUniform1f(d.ui.Loc("uLinear"), gles && !d.smoothEdges ? 1.0f : 0.0f);
        d.uiData.resize(quads.size() * 6 * k2dFloats);
        for (std::size_t i = 0; i < quads.size(); ++i) {
            const Quad2D& q = quads[i];
            const float x0 = q.rect.x, y0 = q.rect.y, x1 = q.rect.x + q.rect.width, y1 = q.rect.y + q.rect.height;
            const float px[4] = {x0, x1, x1, x0}, py[4] = {y0, y0, y1, y1};
            const float u[4] = {q.uvMin.x, q.uvMax.x, q.uvMax.x, q.uvMin.x},
                        v[4] = {q.uvMin.y, q.uvMin.y, q.uvMax.y, q.uvMax.y};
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
                          static_cast<GLsizei>(std::ceil(b.clip.width)),
                          static_cast<GLsizei>(std::ceil(b.clip.height)));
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

    SetSrgbWrites(gles, false);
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
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, w, h);
        SetSrgbWrites(d.context->isGles(), false);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        glUseProgram(d.present.id);
        glUniform1i(d.present.Loc("uFrame"), 0);
        glUniform3f(d.present.Loc("uVignette"), 0.0f, 0.0f, 0.0f);
        glUniform1f(d.present.Loc("uEncode"), d.smoothEdges ? 0.0f : 1.0f);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, d.resolveTex);
        glBindVertexArray(d.emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
    }
    d.context->SwapBuffers();
}
