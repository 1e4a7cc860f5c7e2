/*
 * Turns the scene layer's resources, render states and draw calls into OpenGL 3.3 core or OpenGL
 * ES 3.0 calls on the context that was current at construction. Draw runs ApplyStates, ProgramFor,
 * SetUniforms, SamplerFor and BindVertices in that order, all against one private vertex array,
 * and then issues the draw. Programs and samplers are built on first use and cached. Each program
 * also keeps the uniform values it last received. currentProgram_, boundTexture_, boundSampler_,
 * vertexSource_ and the blend, depth and rasterizer copies record what GL already holds, so
 * repeated settings are skipped. BeginFrame and EndFrame bracket each frame: they capture and
 * restore the host's framebuffer and vertex array, and they call Forget because the host may
 * change GL state between frames.
 */
#include "framework/graphics/GlBackend.h"

#include <QOpenGLContext>

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Clavern::Scene {

namespace {

// Attribute locations shared by both programs.
enum Attribute : GLuint { APosition = 0, ANormal = 1, ATexCoord = 2, AColor = 3 };

// Matrices are uploaded as stored (row by row) without transposing, so GLSL
// sees the transpose and "M * v" equals our "v x M". The clip depth 0..1 of
// our projections becomes OpenGL's -w..w in the vertex shader.
// The basic effect is one source compiled once per lighting mode (LIGHTING:
// 0 unlit, 1 per vertex, 2 per pixel), so a program holds only the path it
// runs; a software rasteriser would otherwise pay for both. The lighting,
// shared by the two stages, is the same three-light rig in either mode.
const char* const BasicLighting = R"(
uniform vec3 uEye;
uniform vec3 uDiffuse;
uniform vec3 uEmissive;
uniform vec3 uSpecular;
uniform float uSpecularPower;
uniform vec3 uAmbient;
uniform float uAlpha;
uniform vec3 uLightDir[3];
uniform vec3 uLightDiffuse[3];
uniform vec3 uLightSpecular[3];

// Ambient plus the diffuse light reaching a surface with normal n at pos;
// the specular highlight goes to specular (before the material's colour).
vec3 LightAt(vec3 n, vec3 pos, out vec3 specular) {
    vec3 toEye = normalize(uEye - pos);
    vec3 lit = uAmbient;
    specular = vec3(0.0);
    for (int i = 0; i < 3; ++i) {
        vec3 l = -uLightDir[i];
        float d = dot(n, l);
        lit += uLightDiffuse[i] * max(d, 0.0);
        vec3 h = normalize(toEye + l);
        specular += uLightSpecular[i] * pow(max(dot(n, h), 0.0), uSpecularPower) * step(0.0, d);
    }
    return lit;
}
)";

// Vertex stage of the basic effect, compiled after the LIGHTING, TEXTURE and VERTEX_COLOR defines
// and BasicLighting. Per-pixel mode (2) passes world position and normal on, per-vertex mode (1)
// computes the lit colour and specular here, and unlit mode (0) passes diffuse plus emissive.
// Colour leaves premultiplied by uAlpha: diffuse 1 with alpha 0.5 gives (0.5, 0.5, 0.5, 0.5). With
// uBottomUp set, v is flipped, so 0.25 becomes 0.75.
const char* const BasicVertex = R"(
in vec3 aPosition;
in vec3 aNormal;
in vec2 aTexCoord;
in vec4 aColor;
uniform mat4 uWorld;
uniform mat4 uView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
uniform bool uBottomUp;
#if TEXTURE
out vec2 vTexCoord;
#endif
#if LIGHTING == 2
out vec3 vWorldPos;
out vec3 vNormal;
#if VERTEX_COLOR
out vec4 vColor;
#endif
#else
out vec4 vDiffuse;
#endif
#if LIGHTING == 1
out vec3 vSpecular;
#endif

void main() {
    vec4 world = uWorld * vec4(aPosition, 1.0);
    vec4 clip = uProjection * (uView * world);
    clip.z = 2.0 * clip.z - clip.w;
    gl_Position = clip;
#if TEXTURE
    vTexCoord = uBottomUp ? vec2(aTexCoord.x, 1.0 - aTexCoord.y) : aTexCoord;
#endif
#if VERTEX_COLOR
    vec4 vertexColor = aColor;
#else
    vec4 vertexColor = vec4(1.0);
#endif
#if LIGHTING == 2
    vWorldPos = world.xyz;
    vNormal = normalize(uNormalMatrix * aNormal);
#if VERTEX_COLOR
    vColor = vertexColor;
#endif
#elif LIGHTING == 1
    vec3 specular;
    vec3 lit = LightAt(normalize(uNormalMatrix * aNormal), world.xyz, specular);
    vDiffuse = vec4((uDiffuse * lit + uEmissive) * uAlpha, uAlpha) * vertexColor;
    vSpecular = specular * uSpecular;
#else
    vDiffuse = vec4((uDiffuse + uEmissive) * uAlpha, uAlpha) * vertexColor;
#endif
}
)";

// Fragment stage of the basic effect. It multiplies the colour by the texture sample, then adds
// specular scaled by the final alpha so the highlight stays premultiplied like the rest of the
// colour. Its inputs must match the outputs BasicVertex declares under the same defines, or
// linking fails.
const char* const BasicFragment = R"(
#if TEXTURE
in vec2 vTexCoord;
uniform sampler2D uTexture;
#endif
#if LIGHTING == 2
in vec3 vWorldPos;
in vec3 vNormal;
#if VERTEX_COLOR
in vec4 vColor;
#endif
#else
in vec4 vDiffuse;
#endif
#if LIGHTING == 1
in vec3 vSpecular;
#endif
out vec4 fragColor;

void main() {
#if LIGHTING == 2
    vec3 specular;
    vec3 lit = LightAt(normalize(vNormal), vWorldPos, specular);
    specular *= uSpecular;
    vec4 color = vec4((uDiffuse * lit + uEmissive) * uAlpha, uAlpha);
#if VERTEX_COLOR
    color *= vColor;
#endif
#elif LIGHTING == 1
    vec4 color = vDiffuse;
    vec3 specular = vSpecular;
#else
    vec4 color = vDiffuse;
#endif
#if TEXTURE
    color *= texture(uTexture, vTexCoord);
#endif
#if LIGHTING != 0
    color.rgb += specular * color.a;
#endif
    fragColor = color;
}
)";

// Vertex stage of the single non-basic program. It has no lighting, and vertex colour is a runtime
// uniform rather than a define, so one program serves every sprite and alpha-test draw.
const char* const AlphaTestVertex = R"(
in vec3 aPosition;
in vec2 aTexCoord;
in vec4 aColor;
uniform mat4 uWorld;
uniform mat4 uView;
uniform mat4 uProjection;
uniform bool uVertexColor;
uniform bool uBottomUp;
uniform vec3 uDiffuse;
uniform float uAlpha;
out vec4 vColor;
out vec2 vTexCoord;

void main() {
    vec4 clip = uProjection * (uView * (uWorld * vec4(aPosition, 1.0)));
    clip.z = 2.0 * clip.z - clip.w;
    gl_Position = clip;
    vTexCoord = uBottomUp ? vec2(aTexCoord.x, 1.0 - aTexCoord.y) : aTexCoord;
    vec4 base = vec4(uDiffuse * uAlpha, uAlpha);
    vColor = uVertexColor ? base * aColor : base;
}
)";

// Colour and the optional texture sample are multiplied, then the fragment is discarded unless
// Passes holds. uAlphaFunction receives int(CompareFunction) from SetUniforms, so the codes 0 to 7
// tested here must match that enum's integer values. Equal and not-equal allow half of a 1/255
// step, since the reference comes from a byte divided by 255.
const char* const AlphaTestFragment = R"(
in vec4 vColor;
in vec2 vTexCoord;
uniform sampler2D uTexture;
uniform bool uTextureEnabled;
uniform int uAlphaFunction;
uniform float uReferenceAlpha;
out vec4 fragColor;

bool Passes(float a, float r) {
    if (uAlphaFunction == 0) return true;
    if (uAlphaFunction == 1) return false;
    if (uAlphaFunction == 2) return a < r;
    if (uAlphaFunction == 3) return a <= r;
    if (uAlphaFunction == 4) return abs(a - r) < 0.5 / 255.0;
    if (uAlphaFunction == 5) return a >= r;
    if (uAlphaFunction == 6) return a > r;
    return abs(a - r) >= 0.5 / 255.0;
}

void main() {
    vec4 color = vColor;
    if (uTextureEnabled) color *= texture(uTexture, vTexCoord);
    if (!Passes(color.a, uReferenceAlpha)) discard;
    fragColor = color;
}
)";

// These converters map the scene layer's enums to GL constants. Each returns a fallback after its
// switch, so a value outside the listed enumerators still yields a valid GL enum.
GLenum ToGl(PrimitiveType t) {
    switch (t) {
    case PrimitiveType::TriangleList: return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveType::LineList: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    }
    return GL_TRIANGLES;
}

GLenum ToGl(Blend b) {
    switch (b) {
    case Blend::Zero: return GL_ZERO;
    case Blend::One: return GL_ONE;
    case Blend::SourceColor: return GL_SRC_COLOR;
    case Blend::InverseSourceColor: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SourceAlpha: return GL_SRC_ALPHA;
    case Blend::InverseSourceAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestinationAlpha: return GL_DST_ALPHA;
    case Blend::InverseDestinationAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestinationColor: return GL_DST_COLOR;
    case Blend::InverseDestinationColor: return GL_ONE_MINUS_DST_COLOR;
    }
    return GL_ONE;
}

GLenum ToGl(BlendFunction f) {
    switch (f) {
    case BlendFunction::Add: return GL_FUNC_ADD;
    case BlendFunction::Subtract: return GL_FUNC_SUBTRACT;
    case BlendFunction::ReverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendFunction::Min: return GL_MIN;
    case BlendFunction::Max: return GL_MAX;
    }
    return GL_FUNC_ADD;
}

GLenum ToGl(CompareFunction f) {
    switch (f) {
    case CompareFunction::Always: return GL_ALWAYS;
    case CompareFunction::Never: return GL_NEVER;
    case CompareFunction::Less: return GL_LESS;
    case CompareFunction::LessEqual: return GL_LEQUAL;
    case CompareFunction::Equal: return GL_EQUAL;
    case CompareFunction::GreaterEqual: return GL_GEQUAL;
    case CompareFunction::Greater: return GL_GREATER;
    case CompareFunction::NotEqual: return GL_NOTEQUAL;
    }
    return GL_LEQUAL;
}

GLenum ToGl(TextureAddressMode m) {
    switch (m) {
    case TextureAddressMode::Wrap: return GL_REPEAT;
    case TextureAddressMode::Clamp: return GL_CLAMP_TO_EDGE;
    case TextureAddressMode::Mirror: return GL_MIRRORED_REPEAT;
    }
    return GL_REPEAT;
}

// Vertex buffers go to GL_ARRAY_BUFFER and every other kind to the element array binding, which
// belongs to the currently bound vertex array's state.
GLenum BufferTarget(BufferKind kind) { return kind == BufferKind::Vertex ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER; }

} // namespace

// Per-program record holding the GL id and each uniform's location. A location is -1 when the
// program lacks that uniform, and GL ignores uploads to -1, so SetUniforms can send every value to
// either program kind. The record also keeps copies of the values last uploaded.
struct GlBackend::Program {
    GLuint Id = 0;
    GLint World = -1, View = -1, Projection = -1, NormalMatrix = -1, Eye = -1, VertexColor = -1, BottomUp = -1,
          Diffuse = -1, Emissive = -1, Specular = -1, SpecularPower = -1, Ambient = -1, Alpha = -1, LightDir = -1,
          LightDiffuse = -1, LightSpecular = -1, Texture = -1, TextureEnabled = -1, AlphaFunction = -1,
          ReferenceAlpha = -1;
    // The values last uploaded (a program keeps its uniforms), so a draw
    // uploads only what differs from the one before.
    bool Uploaded = false;
    Matrix World_, View_, Projection_;
    bool VertexColor_ = false, BottomUp_ = false, Textured_ = false;
    Vector3 Diffuse_, Emissive_, Specular_, Ambient_;
    float Alpha_ = 0, SpecularPower_ = 0, ReferenceAlpha_ = 0;
    int AlphaFunction_ = 0;
    // Three lights times three vectors (direction, diffuse, specular) times three components, in
    // the layout SetUniforms packs.
    std::array<float, 27> Lights_{};
};

namespace {

// Sets value to next; true if it changed (or nothing was uploaded yet).
template <typename T>
bool Update(bool uploaded, T& value, const T& next) {
    // While uploaded is false every call reports a change, so a fresh program receives each
    // uniform once.
    if (uploaded && value == next) return false;
    value = next;
    return true;
}

} // namespace

QByteArray GlBackend::ShaderSource(const ProgramKey& program, bool vertex, bool gles) {
    // GLES needs default precision qualifiers for float and int; desktop GL takes the core profile
    // version line.
    QByteArray source = gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    const bool basic = !program.AlphaTest;
    if (basic) {
        // The defines must come before BasicLighting and the stage source, whose #if blocks read
        // them. For example, per-pixel lighting with a texture and no vertex colour gives LIGHTING
        // 2, TEXTURE 1 and VERTEX_COLOR 0.
        source += "#define LIGHTING " + QByteArray::number(program.Lighting) + "\n#define TEXTURE " +
                  QByteArray::number(int(program.Texture)) + "\n#define VERTEX_COLOR " +
                  QByteArray::number(int(program.VertexColor)) + "\n";
        source += BasicLighting;
    }
    // The alpha-test sources get no defines and no lighting code.
    source += basic ? (vertex ? BasicVertex : BasicFragment) : (vertex ? AlphaTestVertex : AlphaTestFragment);
    return source;
}

GlBackend::GlBackend() {
    // Throws when no context is current. Every later GL call goes to this context through its
    // extra functions.
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context) throw std::runtime_error("the OpenGL backend needs a current OpenGL context");
    context_ = context;
    gl_ = context->extraFunctions();
    gles_ = context->isOpenGLES();
    GLint fbo = 0;
    // The binding found now stands in as the default framebuffer, since the host may render into
    // its own framebuffer object. BeginFrame reads it again each frame.
    gl_->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    defaultFbo_ = GLuint(fbo);
    // One private vertex array plus streaming vertex and index buffers for draws that pass their
    // data inline; all three are reused for every draw.
    gl_->glGenVertexArrays(1, &vao_);
    gl_->glGenBuffers(1, &streamVbo_);
    gl_->glGenBuffers(1, &streamIbo_);
}

bool GlBackend::Current() const { return QOpenGLContext::currentContext() == context_; }

GlBackend::~GlBackend() {
    if (!Current()) return; // context gone or not current: its objects go with it
    // Only programs, depth renderbuffers, samplers and the stream objects are deleted here.
    // Buffers, textures and framebuffers are released only through DeleteBuffer, DeleteTexture and
    // DeleteRenderTarget.
    for (auto& p : programs_)
        if (p) gl_->glDeleteProgram(p->Id);
    for (auto& [fbo, rb] : depthBuffers_) gl_->glDeleteRenderbuffers(1, &rb);
    for (auto& [key, sampler] : samplers_) gl_->glDeleteSamplers(1, &sampler);
    gl_->glDeleteBuffers(1, &streamVbo_);
    gl_->glDeleteBuffers(1, &streamIbo_);
    gl_->glDeleteVertexArrays(1, &vao_);
}

void GlBackend::BeginFrame() {
    GLint value = 0;
    // The host may change its framebuffer and vertex array between frames, so both are read at
    // every frame start and put back by EndFrame.
    gl_->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &value);
    defaultFbo_ = GLuint(value);
    gl_->glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &savedVao_);
    // Forget makes the next draw set every state, program, texture, sampler and vertex pointer
    // again, since the host may have changed any of them.
    Forget();
}

void GlBackend::EndFrame() {
    // Leave what the host's renderer expects to find.
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, defaultFbo_);
    gl_->glBindVertexArray(GLuint(savedVao_));
    // Program, sampler, unit 0 texture, blending, culling, winding and depth go back to GL
    // defaults rather than saved values; only the framebuffer and vertex array are restored as
    // found.
    gl_->glUseProgram(0);
    gl_->glBindSampler(0, 0);
    gl_->glActiveTexture(GL_TEXTURE0);
    gl_->glBindTexture(GL_TEXTURE_2D, 0);
    gl_->glDisable(GL_BLEND);
    gl_->glDisable(GL_CULL_FACE);
    gl_->glFrontFace(GL_CCW);
    gl_->glDepthMask(GL_TRUE);
    gl_->glDisable(GL_DEPTH_TEST);
    // The caches are dropped again because the resets above no longer match what blend_, depth_,
    // raster_ and the bindings record.
    Forget();
}

// Clears only the validity flags. The cached values stay and are overwritten by the next draw,
// which cannot trust them meanwhile.
void GlBackend::Forget() {
    stateValid_ = false;
    currentProgram_ = 0;
    bindingsKnown_ = false;
    vertexSourceKnown_ = false;
}

std::uint32_t GlBackend::CreateBuffer(BufferKind kind, std::size_t bytes, bool dynamic) {
    GLuint id = 0;
    gl_->glGenBuffers(1, &id);
    // Binding the private vertex array first keeps an element-array bind from changing the host's
    // vertex array, whose state includes the bound index buffer.
    gl_->glBindVertexArray(vao_);
    gl_->glBindBuffer(BufferTarget(kind), id);
    // Storage is allocated without contents; SetBufferData fills it later.
    gl_->glBufferData(BufferTarget(kind), GLsizeiptr(bytes), nullptr, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    return id;
}

void GlBackend::SetBufferData(BufferKind kind, std::uint32_t id, std::size_t offset,
                              std::span<const std::uint8_t> data, bool discard) {
    gl_->glBindVertexArray(vao_);
    gl_->glBindBuffer(BufferTarget(kind), id);
    // Discard re-specifies the store at its current size, so GL can provide fresh memory instead
    // of waiting for draws still reading the old contents. The usage hint becomes dynamic whatever
    // it was at creation.
    if (discard) {
        GLint size = 0;
        gl_->glGetBufferParameteriv(BufferTarget(kind), GL_BUFFER_SIZE, &size);
        gl_->glBufferData(BufferTarget(kind), size, nullptr, GL_DYNAMIC_DRAW);
    }
    // offset plus data.size() must fit within the size given to CreateBuffer; otherwise GL raises
    // an error and writes nothing.
    gl_->glBufferSubData(BufferTarget(kind), GLintptr(offset), GLsizeiptr(data.size()), data.data());
}

void GlBackend::DeleteBuffer(BufferKind, std::uint32_t id) {
    // If the owning context is not current, nothing is deleted and the name stays allocated in
    // that context.
    if (!Current()) return;
    GLuint name = id;
    gl_->glDeleteBuffers(1, &name);
    vertexSourceKnown_ = false; // its name may come back for another buffer
}

std::uint32_t GlBackend::CreateTexture(int width, int height) {
    GLuint id = 0;
    gl_->glGenTextures(1, &id);
    // Creating binds the new texture to unit 0, so the cached texture binding is no longer known.
    bindingsKnown_ = false;
    gl_->glActiveTexture(GL_TEXTURE0);
    gl_->glBindTexture(GL_TEXTURE_2D, id);
    gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The texture has one level, and MAX_LEVEL 0 means GL never expects mipmaps. During draws, the
    // sampler from SamplerFor overrides these filters.
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return id;
}

void GlBackend::SetTextureData(std::uint32_t id, int width, int height, std::span<const std::uint8_t> rgba) {
    bindingsKnown_ = false;
    gl_->glActiveTexture(GL_TEXTURE0);
    gl_->glBindTexture(GL_TEXTURE_2D, id);
    // Each pixel is 4 bytes, so alignment 4 fits any width. The upload starts at texel (0, 0), and
    // rgba must hold width * height * 4 bytes.
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl_->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

void GlBackend::DeleteTexture(std::uint32_t id) {
    if (!Current()) return;
    GLuint name = id;
    gl_->glDeleteTextures(1, &name);
    bindingsKnown_ = false;
}

// Attaches the colour texture. For any DepthFormat other than None, it also attaches a 24-bit
// depth, 8-bit stencil renderbuffer, recorded in depthBuffers_ so DeleteRenderTarget can free it.
std::uint32_t GlBackend::CreateRenderTarget(std::uint32_t texture, int width, int height, DepthFormat depth) {
    GLuint fbo = 0;
    gl_->glGenFramebuffers(1, &fbo);
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl_->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (depth != DepthFormat::None) {
        GLuint rb = 0;
        gl_->glGenRenderbuffers(1, &rb);
        gl_->glBindRenderbuffer(GL_RENDERBUFFER, rb);
        gl_->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        gl_->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb);
        depthBuffers_[fbo] = rb;
    }
    const GLenum status = gl_->glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // The default framebuffer is rebound before the status check can throw, so a failure leaves
    // the host's binding in place. An incomplete target is deleted together with its renderbuffer.
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, defaultFbo_);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        DeleteRenderTarget(fbo);
        throw std::runtime_error("render target is incomplete (status " + std::to_string(status) + ")");
    }
    return fbo;
}

void GlBackend::DeleteRenderTarget(std::uint32_t id) {
    if (!Current()) return;
    GLuint name = id;
    if (auto it = depthBuffers_.find(id); it != depthBuffers_.end()) {
        gl_->glDeleteRenderbuffers(1, &it->second);
        depthBuffers_.erase(it);
    }
    gl_->glDeleteFramebuffers(1, &name);
}

// Id 0 selects the framebuffer captured at frame start, not GL's framebuffer 0.
void GlBackend::BindRenderTarget(std::uint32_t id) { gl_->glBindFramebuffer(GL_FRAMEBUFFER, id ? id : defaultFbo_); }

void GlBackend::SetViewport(const Viewport& v, int targetHeight) {
    // Viewport Y counts from the top while GL counts from the bottom. With target height 600, Y
    // 100 and height 200, the GL origin is 600 - 300 = 300.
    gl_->glViewport(v.X, targetHeight - (v.Y + v.Height), v.Width, v.Height);
    gl_->glDepthRangef(v.MinDepth, v.MaxDepth);
}

void GlBackend::Clear(ClearOptions options, const Vector4& color, float depth, int stencil) {
    GLbitfield bits = 0;
    // Scissor and write masks limit glClear, so scissor is disabled and the masks are opened for
    // the buffers being cleared. ApplyStates sets its own colour mask and scissor again later.
    gl_->glDisable(GL_SCISSOR_TEST);
    if (HasFlag(options, ClearOptions::Target)) {
        gl_->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl_->glClearColor(color.X, color.Y, color.Z, color.W);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (HasFlag(options, ClearOptions::DepthBuffer)) {
        gl_->glDepthMask(GL_TRUE);
        gl_->glClearDepthf(depth);
        bits |= GL_DEPTH_BUFFER_BIT;
        // Forcing depth writes on changes state that ApplyStates believes it set. Invalidating the
        // cache makes the next draw restore its own depth mask.
        stateValid_ = false;
    }
    if (HasFlag(options, ClearOptions::Stencil)) {
        gl_->glStencilMask(0xff);
        gl_->glClearStencil(stencil);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    gl_->glClear(bits);
}

std::vector<std::uint8_t> GlBackend::ReadPixels(int x, int y, int width, int height, int targetHeight) {
    // x and y give the top-left corner in top-down coordinates; the read origin is converted the
    // same way as in SetViewport.
    std::vector<std::uint8_t> rows(std::size_t(width) * height * 4);
    gl_->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl_->glReadPixels(x, targetHeight - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // OpenGL reads bottom row first.
    std::vector<std::uint8_t> flipped(rows.size());
    const std::size_t stride = std::size_t(width) * 4;
    // Row r of the result is GL row height-1-r, so with height 3 the rows 0, 1, 2 take GL rows 2,
    // 1, 0.
    for (int r = 0; r < height; ++r)
        std::memcpy(&flipped[std::size_t(r) * stride], &rows[std::size_t(height - 1 - r) * stride], stride);
    return flipped;
}

GlBackend::Program& GlBackend::ProgramFor(const ShaderParameters& s) {
    ProgramKey kind;
    // Every kind other than Basic shares the alpha-test program at index 0. Lighting, texture and
    // vertex colour stay out of its key.
    kind.AlphaTest = s.Kind != ShaderKind::Basic;
    if (!kind.AlphaTest) {
        kind.Lighting = !s.LightingEnabled ? 0 : s.PerPixelLighting ? 2 : 1;
        // A texture counts only when it is enabled and its id is nonzero, since id 0 means none.
        kind.Texture = s.TextureEnabled && s.Texture != 0;
        kind.VertexColor = s.VertexColorEnabled;
    }
    // Index packs the key. Per-vertex lighting, untextured, with vertex colour gives 1 + 4 + 0 + 1
    // = 6. Per-pixel lighting, textured, without vertex colour gives 1 + 8 + 2 + 0 = 11.
    std::unique_ptr<Program>& slot = programs_[kind.Index()];
    if (slot) return *slot;
    // Compiles one stage and throws with the driver's log, cut to the buffer size, when
    // compilation fails. The slot stays empty, so a later draw tries again.
    auto compile = [&](GLenum type, const QByteArray& src) {
        const GLuint s = gl_->glCreateShader(type);
        const char* text = src.constData();
        gl_->glShaderSource(s, 1, &text, nullptr);
        gl_->glCompileShader(s);
        GLint ok = 0;
        gl_->glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            gl_->glGetShaderInfoLog(s, sizeof log, nullptr, log);
            gl_->glDeleteShader(s);
            throw std::runtime_error(std::string("shader compilation failed: ") + log);
        }
        return s;
    };
    const GLuint vs = compile(GL_VERTEX_SHADER, ShaderSource(kind, true, gles_));
    const GLuint fs = compile(GL_FRAGMENT_SHADER, ShaderSource(kind, false, gles_));
    auto p = std::make_unique<Program>();
    p->Id = gl_->glCreateProgram();
    gl_->glAttachShader(p->Id, vs);
    gl_->glAttachShader(p->Id, fs);
    // Locations are bound before linking so they match the Attribute values BindVertices enables.
    gl_->glBindAttribLocation(p->Id, APosition, "aPosition");
    gl_->glBindAttribLocation(p->Id, ANormal, "aNormal");
    gl_->glBindAttribLocation(p->Id, ATexCoord, "aTexCoord");
    gl_->glBindAttribLocation(p->Id, AColor, "aColor");
    gl_->glLinkProgram(p->Id);
    // Once linked, the shaders can be flagged for deletion; GL keeps them while they stay attached
    // to the program.
    gl_->glDeleteShader(vs);
    gl_->glDeleteShader(fs);
    GLint ok = 0;
    gl_->glGetProgramiv(p->Id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl_->glGetProgramInfoLog(p->Id, sizeof log, nullptr, log);
        gl_->glDeleteProgram(p->Id);
        throw std::runtime_error(std::string("shader link failed: ") + log);
    }
    // Uniforms absent from this program kind, or dropped by the compiler, give -1.
    auto loc = [&](const char* name) { return gl_->glGetUniformLocation(p->Id, name); };
    p->World = loc("uWorld");
    p->View = loc("uView");
    p->Projection = loc("uProjection");
    p->NormalMatrix = loc("uNormalMatrix");
    p->Eye = loc("uEye");
    p->VertexColor = loc("uVertexColor");
    p->BottomUp = loc("uBottomUp");
    p->Diffuse = loc("uDiffuse");
    p->Emissive = loc("uEmissive");
    p->Specular = loc("uSpecular");
    p->SpecularPower = loc("uSpecularPower");
    p->Ambient = loc("uAmbient");
    p->Alpha = loc("uAlpha");
    p->LightDir = loc("uLightDir");
    p->LightDiffuse = loc("uLightDiffuse");
    p->LightSpecular = loc("uLightSpecular");
    p->Texture = loc("uTexture");
    p->TextureEnabled = loc("uTextureEnabled");
    p->AlphaFunction = loc("uAlphaFunction");
    p->ReferenceAlpha = loc("uReferenceAlpha");
    // The sampler uniform is fixed to unit 0, where SetUniforms binds textures. Making the program
    // current here means currentProgram_ must follow.
    gl_->glUseProgram(p->Id);
    gl_->glUniform1i(p->Texture, 0);
    currentProgram_ = p->Id;
    slot = std::move(p);
    return *slot;
}

std::uint32_t GlBackend::SamplerFor(const SamplerState& s) {
    // Packs filter, U and V address modes as decimal digits: filter 1, U 2, V 0 gives 120. The key
    // stays unique while each enum value is below 10.
    const int key = int(s.Filter) * 100 + int(s.AddressU) * 10 + int(s.AddressV);
    auto it = samplers_.find(key);
    if (it != samplers_.end()) return it->second;
    GLuint id = 0;
    gl_->glGenSamplers(1, &id);
    // Only Point gives nearest filtering; any other filter is linear, with no mipmapping.
    const GLint filter = s.Filter == TextureFilter::Point ? GL_NEAREST : GL_LINEAR;
    gl_->glSamplerParameteri(id, GL_TEXTURE_MIN_FILTER, filter);
    gl_->glSamplerParameteri(id, GL_TEXTURE_MAG_FILTER, filter);
    gl_->glSamplerParameteri(id, GL_TEXTURE_WRAP_S, GLint(ToGl(s.AddressU)));
    gl_->glSamplerParameteri(id, GL_TEXTURE_WRAP_T, GLint(ToGl(s.AddressV)));
    samplers_[key] = id;
    return id;
}

void GlBackend::ApplyStates(const DrawCall& c) {
    // Each of the three state groups is applied only when it differs from the cached copy, or when
    // Forget or Clear has invalidated the cache.
    if (!stateValid_ || !(c.Blend == blend_)) {
        const BlendState& b = c.Blend;
        if (b == BlendState::Opaque) {
            gl_->glDisable(GL_BLEND);
        } else {
            gl_->glEnable(GL_BLEND);
            gl_->glBlendFuncSeparate(ToGl(b.ColorSourceBlend), ToGl(b.ColorDestinationBlend), ToGl(b.AlphaSourceBlend),
                                     ToGl(b.AlphaDestinationBlend));
            gl_->glBlendEquationSeparate(ToGl(b.ColorBlendFunction), ToGl(b.AlphaBlendFunction));
        }
        // Colour writes are turned on with every blend change, undoing any mask left by the host
        // or by Clear.
        gl_->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        blend_ = b;
    }
    if (!stateValid_ || !(c.DepthStencil == depth_)) {
        const DepthStencilState& d = c.DepthStencil;
        if (d.DepthBufferEnable) {
            gl_->glEnable(GL_DEPTH_TEST);
            gl_->glDepthFunc(ToGl(d.DepthBufferFunction));
        } else {
            gl_->glDisable(GL_DEPTH_TEST);
        }
        gl_->glDepthMask(d.DepthBufferWriteEnable ? GL_TRUE : GL_FALSE);
        // Stencil testing is always off; only the depth fields of DepthStencilState reach GL.
        gl_->glDisable(GL_STENCIL_TEST);
        depth_ = d;
    }
    if (!stateValid_ || !(c.Rasterizer == raster_)) {
        const RasterizerState& r = c.Rasterizer;
        // Front faces run clockwise on the screen.
        gl_->glFrontFace(GL_CW);
        if (r.CullMode == CullMode::None) {
            gl_->glDisable(GL_CULL_FACE);
        } else {
            gl_->glEnable(GL_CULL_FACE);
            // Since front faces are clockwise, culling counter-clockwise faces means culling back
            // faces; any other mode culls front faces.
            gl_->glCullFace(r.CullMode == CullMode::CullCounterClockwiseFace ? GL_BACK : GL_FRONT);
        }
        gl_->glDisable(GL_SCISSOR_TEST);
        raster_ = r;
    }
    stateValid_ = true;
}

void GlBackend::SetUniforms(Program& p, const ShaderParameters& s) {
    // ProgramFor already makes a newly built program current, in which case no switch is needed
    // here.
    if (currentProgram_ != p.Id) {
        gl_->glUseProgram(p.Id);
        currentProgram_ = p.Id;
    }
    const bool up = p.Uploaded;
    const bool basic = s.Kind == ShaderKind::Basic;
    // Each uniform is sent only when it differs from the program's stored copy. Programs keep
    // their uniforms, so switching between programs does not force re-uploads.
    if (Update(up, p.World_, s.World)) {
        gl_->glUniformMatrix4fv(p.World, 1, GL_FALSE, s.World.Data());
        if (basic) {
            // Normals go through the inverse transpose of the world matrix.
            const Matrix n = Matrix::Transpose(Matrix::Invert(s.World));
            // The upper 3x3 of the inverse transpose is packed row by row and sent untransposed,
            // like the 4x4 matrices.
            const float normal[9] = {n.M11, n.M12, n.M13, n.M21, n.M22, n.M23, n.M31, n.M32, n.M33};
            gl_->glUniformMatrix3fv(p.NormalMatrix, 1, GL_FALSE, normal);
        }
    }
    if (Update(up, p.View_, s.View)) {
        gl_->glUniformMatrix4fv(p.View, 1, GL_FALSE, s.View.Data());
        if (basic) {
            // The translation of the inverse view matrix is the camera's position in world space,
            // used for the specular half vector.
            const Vector3 eye = Matrix::Invert(s.View).Translation();
            gl_->glUniform3f(p.Eye, eye.X, eye.Y, eye.Z);
        }
    }
    if (Update(up, p.Projection_, s.Projection)) gl_->glUniformMatrix4fv(p.Projection, 1, GL_FALSE, s.Projection.Data());
    const bool sprite = s.Kind == ShaderKind::Sprite;
    // Sprites always use vertex colour. Basic programs have no uVertexColor, so this upload goes
    // to location -1 and does nothing; their VERTEX_COLOR define decides instead.
    if (Update(up, p.VertexColor_, sprite || s.VertexColorEnabled)) gl_->glUniform1i(p.VertexColor, p.VertexColor_);
    if (Update(up, p.BottomUp_, s.TextureBottomUp)) gl_->glUniform1i(p.BottomUp, s.TextureBottomUp);
    if (Update(up, p.Diffuse_, s.DiffuseColor)) gl_->glUniform3f(p.Diffuse, s.DiffuseColor.X, s.DiffuseColor.Y, s.DiffuseColor.Z);
    if (Update(up, p.Alpha_, s.Alpha)) gl_->glUniform1f(p.Alpha, s.Alpha);
    // Sprite and alpha-test draws sample whenever a texture is given; basic draws also need
    // TextureEnabled.
    const bool textured = (s.TextureEnabled || sprite || s.Kind == ShaderKind::AlphaTest) && s.Texture != 0;
    if (Update(up, p.Textured_, textured)) gl_->glUniform1i(p.TextureEnabled, textured);
    if (basic) {
        if (Update(up, p.Emissive_, s.EmissiveColor))
            gl_->glUniform3f(p.Emissive, s.EmissiveColor.X, s.EmissiveColor.Y, s.EmissiveColor.Z);
        if (Update(up, p.Specular_, s.SpecularColor))
            gl_->glUniform3f(p.Specular, s.SpecularColor.X, s.SpecularColor.Y, s.SpecularColor.Z);
        if (Update(up, p.SpecularPower_, s.SpecularPower)) gl_->glUniform1f(p.SpecularPower, s.SpecularPower);
        if (Update(up, p.Ambient_, s.AmbientLightColor))
            gl_->glUniform3f(p.Ambient, s.AmbientLightColor.X, s.AmbientLightColor.Y, s.AmbientLightColor.Z);
        std::array<float, 27> lights; // directions, diffuse colours, specular colours
        // Disabled lights keep their direction but get zero colours, so the shader's fixed loop
        // over three lights adds nothing for them.
        for (int i = 0; i < 3; ++i) {
            const LightParameters& l = s.Lights[i];
            const Vector3 d = l.Direction, c = l.Enabled ? l.DiffuseColor : Vector3(),
                          sp = l.Enabled ? l.SpecularColor : Vector3();
            for (int k = 0; k < 3; ++k) {
                lights[i * 3 + k] = (&d.X)[k];
                lights[9 + i * 3 + k] = (&c.X)[k];
                lights[18 + i * 3 + k] = (&sp.X)[k];
            }
        }
        // All 27 floats are compared together, so a change to any light re-sends all three arrays.
        if (Update(up, p.Lights_, lights)) {
            gl_->glUniform3fv(p.LightDir, 3, lights.data());
            gl_->glUniform3fv(p.LightDiffuse, 3, lights.data() + 9);
            gl_->glUniform3fv(p.LightSpecular, 3, lights.data() + 18);
        }
    } else {
        // Sprites never discard fragments, whatever alpha function the call carries.
        const int function = sprite ? int(CompareFunction::Always) : int(s.AlphaFunction);
        if (Update(up, p.AlphaFunction_, function)) gl_->glUniform1i(p.AlphaFunction, function);
        // The byte reference is scaled to 0..1 to match sampled alpha; 128 gives about 0.502.
        if (Update(up, p.ReferenceAlpha_, float(s.ReferenceAlpha) / 255.0f))
            gl_->glUniform1f(p.ReferenceAlpha, p.ReferenceAlpha_);
    }
    p.Uploaded = true;
    // Untextured draws bind texture 0 to unit 0. The binding is skipped only when it matches the
    // last one and no Forget or texture call made it unknown.
    const std::uint32_t texture = textured ? s.Texture : 0;
    if (!bindingsKnown_ || boundTexture_ != texture) {
        gl_->glActiveTexture(GL_TEXTURE0);
        gl_->glBindTexture(GL_TEXTURE_2D, texture);
        boundTexture_ = texture;
    }
}

void GlBackend::BindVertices(const DrawCall& c) {
    const VertexDeclaration& decl = *c.Declaration;
    const std::size_t stride = std::size_t(decl.VertexStride());
    std::size_t base = 0;
    // The vertex array keeps the attribute pointers of the last buffer drawn
    // from; the same buffer, format and base vertex need nothing set.
    const VertexSource source{c.VertexBuffer, c.Declaration, c.BaseVertex};
    // Inline vertices always re-upload and mark the source unknown, so the next buffer-based draw
    // sets its pointers again.
    if (c.UserVertices.empty() && vertexSourceKnown_ && source == vertexSource_) return;
    vertexSourceKnown_ = c.UserVertices.empty();
    vertexSource_ = source;
    if (!c.UserVertices.empty()) {
        gl_->glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
        const std::size_t bytes = c.UserVertices.size();
        // The stream buffer grows to at least 64 KiB and never shrinks. Each upload re-specifies
        // the whole store first, so GL need not wait for earlier draws still reading it.
        if (bytes > streamVboSize_) {
            streamVboSize_ = std::max(bytes, std::size_t(64 * 1024));
            gl_->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(streamVboSize_), nullptr, GL_STREAM_DRAW);
        } else {
            gl_->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(streamVboSize_), nullptr, GL_STREAM_DRAW); // orphan
        }
        gl_->glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), c.UserVertices.data());
    } else {
        gl_->glBindBuffer(GL_ARRAY_BUFFER, c.VertexBuffer);
        // The base vertex moves the attribute pointers (no base-vertex draws in GLES 3.0).
        base = std::size_t(c.BaseVertex) * stride;
    }
    bool has[4] = {false, false, false, false};
    // Only usage index 0 is bound, so second texture coordinates or colours are skipped. has[] is
    // indexed by location, which is at most 3.
    for (const VertexElement& e : decl.GetVertexElements()) {
        GLuint location = APosition;
        switch (e.Usage) {
        case VertexElementUsage::Position: location = APosition; break;
        case VertexElementUsage::Normal: location = ANormal; break;
        case VertexElementUsage::TextureCoordinate: location = ATexCoord; break;
        case VertexElementUsage::Color: location = AColor; break;
        }
        if (e.UsageIndex != 0) continue;
        has[location] = true;
        const void* offset = reinterpret_cast<const void*>(base + std::size_t(e.Offset));
        gl_->glEnableVertexAttribArray(location);
        switch (e.Format) {
        case VertexElementFormat::Single: gl_->glVertexAttribPointer(location, 1, GL_FLOAT, GL_FALSE, GLsizei(stride), offset); break;
        case VertexElementFormat::Vector2: gl_->glVertexAttribPointer(location, 2, GL_FLOAT, GL_FALSE, GLsizei(stride), offset); break;
        case VertexElementFormat::Vector3: gl_->glVertexAttribPointer(location, 3, GL_FLOAT, GL_FALSE, GLsizei(stride), offset); break;
        case VertexElementFormat::Vector4: gl_->glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, GLsizei(stride), offset); break;
        // Colour elements are four unsigned bytes normalised to 0..1.
        case VertexElementFormat::Color: gl_->glVertexAttribPointer(location, 4, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), offset); break;
        }
    }
    // Attributes the format lacks read constants.
    if (!has[ANormal]) { gl_->glDisableVertexAttribArray(ANormal); gl_->glVertexAttrib4f(ANormal, 0, 0, 1, 0); }
    if (!has[ATexCoord]) { gl_->glDisableVertexAttribArray(ATexCoord); gl_->glVertexAttrib4f(ATexCoord, 0, 0, 0, 1); }
    if (!has[AColor]) { gl_->glDisableVertexAttribArray(AColor); gl_->glVertexAttrib4f(AColor, 1, 1, 1, 1); }
}

void GlBackend::Draw(const DrawCall& c) {
    // The private vertex array must be bound before anything sets attribute pointers or the
    // element array binding, so the host's array is never modified.
    gl_->glBindVertexArray(vao_);
    ApplyStates(c);
    Program& p = ProgramFor(c.Shader);
    SetUniforms(p, c.Shader);
    // The sampler on unit 0 overrides the texture's own filter and wrap parameters.
    const std::uint32_t sampler = SamplerFor(c.Sampler);
    if (!bindingsKnown_ || boundSampler_ != sampler) {
        gl_->glBindSampler(0, sampler);
        boundSampler_ = sampler;
    }
    // From here on, the texture and sampler caches match what unit 0 really has bound.
    bindingsKnown_ = true;
    BindVertices(c);
    // VertexCountOf turns the primitive count into the number of vertices or indices to draw.
    const int count = VertexCountOf(c.Primitive, c.PrimitiveCount);
    if (c.Indexed) {
        // Indices are 16-bit. Inline indices go to the stream index buffer, which grows to at
        // least 16 KiB and is re-specified each time. Buffer indices start at StartIndex * 2
        // bytes, so StartIndex 30 gives offset 60.
        if (!c.UserIndices.empty()) {
            gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIbo_);
            const std::size_t bytes = c.UserIndices.size() * 2;
            if (bytes > streamIboSize_) streamIboSize_ = std::max(bytes, std::size_t(16 * 1024));
            gl_->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(streamIboSize_), nullptr, GL_STREAM_DRAW);
            gl_->glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(bytes), c.UserIndices.data());
            gl_->glDrawElements(ToGl(c.Primitive), count, GL_UNSIGNED_SHORT, nullptr);
        } else {
            gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.IndexBuffer);
            gl_->glDrawElements(ToGl(c.Primitive), count, GL_UNSIGNED_SHORT,
                                reinterpret_cast<const void*>(std::size_t(c.StartIndex) * 2));
        }
    } else {
        // Non-indexed draws start at vertex 0 because BindVertices has already shifted the
        // attribute pointers by the base vertex.
        gl_->glDrawArrays(ToGl(c.Primitive), 0, count);
    }
}

} // namespace Clavern::Scene
