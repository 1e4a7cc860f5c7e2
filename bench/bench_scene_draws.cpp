// Frame time of 600 lit mesh draws (the basic effect, default lighting) at
// 1280x720 through the OpenGL backend, the load of the 3D keyboard, which
// draws about that many models a frame. Needs an X server (run under
// xvfb-run); each frame ends with glFinish so the GPU's (here llvmpipe's)
// work is counted.
//
// Beside it, the same frame drawn by a minimal plain OpenGL program (one
// vertex array, one program per lighting mode with the same lighting, the
// per-frame uniforms set once and three per draw): what the frame costs
// without the framework's layers.

#include "scene/PrimitiveMesh.h"
#include "framework/GraphicsConfig.h"
#include "framework/game/Game.h"
#include "framework/graphics/GlBackend.h"
#include "support/OffscreenGl.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Clavern::Scene;

namespace {

// Both the framework frame and the plain OpenGL frame draw Draws cubes into a Width x Height
// target, so their timings compare the same amount of work.
constexpr int Width = 1280, Height = 720, Draws = 600;

// A Game whose only content is one offscreen render target and one cube mesh; each Draw paints the
// full 30 x 20 grid of cubes into that target.
class DrawsGame : public Game {
public:
    // Set before Run; Draw copies it into the cube's effect on every frame, so the value read at
    // the next tick decides vertex or pixel lighting.
    bool PerPixel = false;
    std::unique_ptr<RenderTarget2D> Target;
    std::unique_ptr<CubeMesh> Cube;

protected:
    // The target has the reference framebuffer's size, so both paths rasterise the same number of
    // pixels.
    void LoadContent() override {
        Target = std::make_unique<RenderTarget2D>(GraphicsDevice(), Width, Height);
        Cube = std::make_unique<CubeMesh>(GraphicsDevice(), 1.0f);
    }
    // Releases in the reverse order of LoadContent: the cube first, then the target.
    void UnloadContent() override {
        Cube.reset();
        Target.reset();
    }
    // Blend, depth and rasterizer states are set on every frame, so the frame does not depend on
    // what any earlier pass left on the device.
    void Draw(const GameTime&) override {
        Clavern::Scene::GraphicsDevice& d = GraphicsDevice();
        d.SetRenderTarget(Target.get());
        d.Clear(Color::Black());
        d.BlendState = BlendState::Opaque;
        d.DepthStencilState = DepthStencilState::Default;
        d.RasterizerState = RasterizerState::CullCounterClockwise;
        Cube->Effect()->PreferPerPixelLighting = PerPixel;
        // The same camera and projection as the plain OpenGL frame: the eye at (0, 20, 60) looking
        // at the origin, a 45-degree field of view.
        const Matrix view = Matrix::CreateLookAt({0, 20, 60}, {0, 0, 0}, Vector3::Up());
        const Matrix projection =
            Matrix::CreatePerspectiveFieldOfView(MathHelper::PiOver4, float(Width) / Height, 0.1f, 1000);
        // A 30 x 20 grid of keys-sized boxes.
        for (int i = 0; i < Draws; ++i) {
            // Column i % 30 and row i / 30 on a 2.2 pitch. For example, i = 31 gives x = 2.2 - 33
            // = -30.8 and z = 2.2 - 22 = -19.8, and i = 599 gives x = 30.8 and z = 19.8.
            const float x = float(i % 30) * 2.2f - 33, z = float(i / 30) * 2.2f - 22;
            // The boxes are two units wide and deep and one unit high. Each box turns by 0.01 rad
            // more than the one before, so the last is turned by 5.99 rad. The reference repeats
            // this product in the same order.
            const Matrix world = Matrix::CreateScale(2, 1, 2) * Matrix::CreateRotationY(0.01f * i) *
                                 Matrix::CreateTranslation(x, 0, z);
            // The green channel cycles through 180..229, so neighbouring draws differ in colour.
            Cube->Draw(world, view, projection, Color(200, 180 + i % 50, 160, 255));
        }
    }
};

using Context = Clavern::Testing::OffscreenGl;

// gl is declared before game, so the context it creates outlives the game; Shutdown is also called
// explicitly at the end, before both go out of scope.
void RunFrames(benchmark::State& state, bool perPixel) {
    Context gl;
    DrawsGame game;
    game.PerPixel = perPixel;
    game.Run(std::make_unique<GlBackend>(), Width, Height);
    QOpenGLFunctions* f = gl.context.functions();
    // These ticks are outside the timed loop.
    for (int i = 0; i < 3; ++i) game.Tick(1.0 / 60); // compile shaders, warm caches
    f->glFinish();
    // One iteration is one tick plus glFinish, so the real time measured includes the rasteriser
    // finishing the frame, not just queuing it.
    for (auto _ : state) {
        game.Tick(1.0 / 60);
        f->glFinish();
    }
    state.counters["draws_per_frame"] = Draws;
    // kIsRate divides the iteration count by the elapsed time, giving frames per second.
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(reinterpret_cast<const char*>(f->glGetString(GL_RENDERER)));
    game.Shutdown();
}

// The vertex shader takes PER_PIXEL from a #define inserted after the #version line. With it set,
// the shader passes world position and normal on to the fragment shader; without it, it lights
// each vertex. The clip.z line maps depth from the 0..1 range after the divide to OpenGL's -1..1.
// Specular uses a Blinn half-vector with exponent 16, and step(0, d) removes it for lights behind
// the surface.
const char* const ReferenceVertex = R"(#version 330 core
in vec3 aPosition;
in vec3 aNormal;
uniform mat4 uWorld;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
uniform vec3 uDiffuse;
uniform vec3 uEye;
uniform vec3 uAmbient;
uniform vec3 uLightDir[3];
uniform vec3 uLightDiffuse[3];
uniform vec3 uLightSpecular[3];
#if PER_PIXEL
out vec3 vWorldPos;
out vec3 vNormal;
#else
out vec3 vColor;
#endif
void main() {
    vec4 world = uWorld * vec4(aPosition, 1.0);
    vec4 clip = uViewProjection * world;
    clip.z = 2.0 * clip.z - clip.w;
    gl_Position = clip;
    vec3 n = normalize(uNormalMatrix * aNormal);
#if PER_PIXEL
    vWorldPos = world.xyz;
    vNormal = n;
#else
    vec3 toEye = normalize(uEye - world.xyz);
    vec3 lit = uAmbient, specular = vec3(0.0);
    for (int i = 0; i < 3; ++i) {
        vec3 l = -uLightDir[i];
        float d = dot(n, l);
        lit += uLightDiffuse[i] * max(d, 0.0);
        specular += uLightSpecular[i] * pow(max(dot(n, normalize(toEye + l)), 0.0), 16.0) * step(0.0, d);
    }
    vColor = uDiffuse * lit + specular;
#endif
}
)";

// In the PER_PIXEL build, the fragment shader runs the same three-light loop as the vertex shader;
// otherwise it only writes the interpolated colour.
const char* const ReferenceFragment = R"(#version 330 core
uniform vec3 uDiffuse;
uniform vec3 uEye;
uniform vec3 uAmbient;
uniform vec3 uLightDir[3];
uniform vec3 uLightDiffuse[3];
uniform vec3 uLightSpecular[3];
#if PER_PIXEL
in vec3 vWorldPos;
in vec3 vNormal;
#else
in vec3 vColor;
#endif
out vec4 fragColor;
void main() {
#if PER_PIXEL
    vec3 n = normalize(vNormal);
    vec3 toEye = normalize(uEye - vWorldPos);
    vec3 lit = uAmbient, specular = vec3(0.0);
    for (int i = 0; i < 3; ++i) {
        vec3 l = -uLightDir[i];
        float d = dot(n, l);
        lit += uLightDiffuse[i] * max(d, 0.0);
        specular += uLightSpecular[i] * pow(max(dot(n, normalize(toEye + l)), 0.0), 16.0) * step(0.0, d);
    }
    fragColor = vec4(uDiffuse * lit + specular, 1.0);
#else
    fragColor = vec4(vColor, 1.0);
#endif
}
)";

// Returns the shader object. A failed compile throws std::runtime_error, so the benchmark stops
// instead of timing an empty program.
GLuint Compile(QOpenGLExtraFunctions* gl, GLenum type, const QByteArray& source) {
    const GLuint shader = gl->glCreateShader(type);
    const char* text = source.constData();
    gl->glShaderSource(shader, 1, &text, nullptr);
    gl->glCompileShader(shader);
    GLint ok = 0;
    gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) throw std::runtime_error("reference shader does not compile");
    return shader;
}

void RunReferenceFrames(benchmark::State& state, bool perPixel) {
    Context glContext;
    QOpenGLExtraFunctions* gl = glContext.context.extraFunctions();
    // Target: colour texture and depth buffer, as a RenderTarget2D has.
    GLuint fbo, color, depth;
    gl->glGenFramebuffers(1, &fbo);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl->glGenTextures(1, &color);
    gl->glBindTexture(GL_TEXTURE_2D, color);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    gl->glGenRenderbuffers(1, &depth);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, depth);
    gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, Width, Height);
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);

    // The define has to follow #version, which must stay the first line of the source.
    const QByteArray define = perPixel ? "#define PER_PIXEL 1\n" : "#define PER_PIXEL 0\n";
    auto withDefine = [&](const char* source) {
        QByteArray s(source);
        // indexOf('\n') + 1 is the position just past the "#version 330 core" line.
        return s.insert(s.indexOf('\n') + 1, define);
    };
    const GLuint program = gl->glCreateProgram();
    gl->glAttachShader(program, Compile(gl, GL_VERTEX_SHADER, withDefine(ReferenceVertex)));
    gl->glAttachShader(program, Compile(gl, GL_FRAGMENT_SHADER, withDefine(ReferenceFragment)));
    // Attribute locations bound before linking take effect at link time; 0 and 1 match the two
    // vertex attribute pointers set below.
    gl->glBindAttribLocation(program, 0, "aPosition");
    gl->glBindAttribLocation(program, 1, "aNormal");
    gl->glLinkProgram(program);
    // Looks a uniform up by name; the per-draw ones are looked up once, further down, and the
    // per-frame ones inside each frame.
    auto loc = [&](const char* name) { return gl->glGetUniformLocation(program, name); };

    // The cube of CubeMesh: four vertices and two triangles a face.
    std::vector<float> vertices;
    std::vector<std::uint16_t> indices;
    const Vector3 normals[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (const Vector3& n : normals) {
        // For n = (0, 0, 1), side1 = (0, 1, 0) and side2 = n x side1 = (-1, 0, 0). The four
        // corners n +/- side1 +/- side2, halved, form one face of a cube with edge 1.
        const Vector3 side1(n.Y, n.Z, n.X), side2 = Vector3::Cross(n, side1);
        // Each vertex is six floats (position then normal), so this is the index of the face's
        // first vertex. Six faces give 24 vertices and 36 indices.
        const auto base = std::uint16_t(vertices.size() / 6);
        for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(std::uint16_t(base + k));
        for (const Vector3& v : {n - side1 - side2, n - side1 + side2, n + side1 + side2, n + side1 - side2})
            vertices.insert(vertices.end(), {v.X / 2, v.Y / 2, v.Z / 2, n.X, n.Y, n.Z});
    }
    GLuint vao, buffers[2];
    gl->glGenVertexArrays(1, &vao);
    gl->glBindVertexArray(vao);
    gl->glGenBuffers(2, buffers);
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * 4), vertices.data(), GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    gl->glEnableVertexAttribArray(0);
    // The stride is 24 bytes (six floats); the normal starts 12 bytes in.
    gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
    gl->glEnableVertexAttribArray(1);
    gl->glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));

    // The basic effect's default rig (BasicEffect::EnableDefaultLighting).
    const Vector3 dirs[3] = {Vector3::Normalize({-0.5265408f, -0.5735765f, -0.6275069f}),
                             Vector3::Normalize({0.7198464f, 0.3420201f, 0.6040227f}),
                             Vector3::Normalize({0.4545195f, -0.7660444f, 0.4545195f})};
    // Flattened to nine floats so that one glUniform3fv call with count 3 fills each array
    // uniform.
    const float lightDir[9] = {dirs[0].X, dirs[0].Y, dirs[0].Z, dirs[1].X, dirs[1].Y, dirs[1].Z, dirs[2].X, dirs[2].Y, dirs[2].Z};
    const float lightDiffuse[9] = {1, 0.9607844f, 0.8078432f, 0.9647059f, 0.7607844f, 0.4078432f,
                                   0.3231373f, 0.3607844f, 0.3937255f};
    // The second light has no specular term.
    const float lightSpecular[9] = {1, 0.9607844f, 0.8078432f, 0, 0, 0, 0.3231373f, 0.3607844f, 0.3937255f};
    const Matrix view = Matrix::CreateLookAt({0, 20, 60}, {0, 0, 0}, Vector3::Up());
    const Matrix viewProjection =
        view * Matrix::CreatePerspectiveFieldOfView(MathHelper::PiOver4, float(Width) / Height, 0.1f, 1000);
    // The translation of the inverse view matrix is the camera position, (0, 20, 60).
    const Vector3 eye = Matrix::Invert(view).Translation();
    const GLint world = loc("uWorld"), normalMatrix = loc("uNormalMatrix"), diffuse = loc("uDiffuse");

    // Sets all of its state on every call, like the framework's Draw.
    auto frame = [&] {
        gl->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        gl->glViewport(0, 0, Width, Height);
        gl->glClearColor(0, 0, 0, 1);
        gl->glClearDepthf(1);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl->glEnable(GL_DEPTH_TEST);
        gl->glDepthFunc(GL_LEQUAL);
        gl->glEnable(GL_CULL_FACE);
        // Clockwise front faces with back faces culled means counterclockwise triangles are
        // dropped, matching the framework frame's CullCounterClockwise.
        gl->glFrontFace(GL_CW);
        gl->glCullFace(GL_BACK);
        gl->glUseProgram(program);
        gl->glBindVertexArray(vao);
        // Per-frame uniforms are set once here; only three uniforms change per draw.
        gl->glUniformMatrix4fv(loc("uViewProjection"), 1, GL_FALSE, viewProjection.Data());
        gl->glUniform3f(loc("uEye"), eye.X, eye.Y, eye.Z);
        gl->glUniform3f(loc("uAmbient"), 0.05333332f, 0.09882354f, 0.1819608f);
        gl->glUniform3fv(loc("uLightDir"), 3, lightDir);
        gl->glUniform3fv(loc("uLightDiffuse"), 3, lightDiffuse);
        gl->glUniform3fv(loc("uLightSpecular"), 3, lightSpecular);
        for (int i = 0; i < Draws; ++i) {
            const float x = float(i % 30) * 2.2f - 33, z = float(i / 30) * 2.2f - 22;
            const Matrix w = Matrix::CreateScale(2, 1, 2) * Matrix::CreateRotationY(0.01f * i) *
                             Matrix::CreateTranslation(x, 0, z);
            // The inverse-transpose keeps normals perpendicular to the faces under the non-uniform
            // scale (2, 1, 2).
            const Matrix n = Matrix::Transpose(Matrix::Invert(w));
            // Only the upper-left 3x3 part is passed, as the mat3 uNormalMatrix.
            const float normal[9] = {n.M11, n.M12, n.M13, n.M21, n.M22, n.M23, n.M31, n.M32, n.M33};
            const Vector3 c = Color(200, 180 + i % 50, 160, 255).ToVector3();
            gl->glUniformMatrix4fv(world, 1, GL_FALSE, w.Data());
            gl->glUniformMatrix3fv(normalMatrix, 1, GL_FALSE, normal);
            gl->glUniform3f(diffuse, c.X, c.Y, c.Z);
            // 36 indices: six faces with two triangles each.
            gl->glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, nullptr);
        }
    };
    // Warm-up outside timing, as in RunFrames.
    for (int i = 0; i < 3; ++i) frame();
    gl->glFinish();
    for (auto _ : state) {
        frame();
        gl->glFinish();
    }
    state.counters["draws_per_frame"] = Draws;
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Objects are deleted while glContext still holds the context.
    gl->glDeleteProgram(program);
    gl->glDeleteBuffers(2, buffers);
    gl->glDeleteVertexArrays(1, &vao);
    gl->glDeleteRenderbuffers(1, &depth);
    gl->glDeleteTextures(1, &color);
    gl->glDeleteFramebuffers(1, &fbo);
}

void BM_SceneDraws600VertexLit(benchmark::State& state) { RunFrames(state, false); }
void BM_SceneDraws600PixelLit(benchmark::State& state) { RunFrames(state, true); }
void BM_PlainGl600VertexLit(benchmark::State& state) { RunReferenceFrames(state, false); }
void BM_PlainGl600PixelLit(benchmark::State& state) { RunReferenceFrames(state, true); }

} // namespace

// Each framework case is registered next to its plain OpenGL counterpart. Real time is used
// because the rasterising done before glFinish returns would not all show in the process's CPU
// time.
BENCHMARK(BM_SceneDraws600VertexLit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PlainGl600VertexLit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SceneDraws600PixelLit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PlainGl600PixelLit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
    Clavern::Scene::ConfigureGraphics();
    // Defaults to the X platform, which xvfb-run provides, unless QT_QPA_PLATFORM is already set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
