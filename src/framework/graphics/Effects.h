#pragma once
// Effects: parameter sets that a pass applies to the device before drawing.
// BasicEffect is the lit effect (world, view, projection; diffuse, specular,
// emissive, alpha; lighting, per-pixel, texture and vertex-colour switches;
// three directional lights). AlphaTestEffect discards pixels whose alpha
// fails a comparison with a reference.
//
// The default three-light rig (EnableDefaultLighting), a key, a fill and a
// back light:
//   key:  direction (-0.5265408, -0.5735765, -0.6275069), diffuse and
//         specular (1, 0.9607844, 0.8078432)
//   fill: direction (0.7198464, 0.3420201, 0.6040227), diffuse
//         (0.9647059, 0.7607844, 0.4078432), no specular
//   back: direction (0.4545195, -0.7660444, 0.4545195), diffuse and
//         specular (0.3231373, 0.3607844, 0.3937255)
//   ambient (0.05333332, 0.09882354, 0.1819608).
// Colours are premultiplied by alpha on output (draw with AlphaBlend).

#include "framework/graphics/GraphicsDevice.h"

#include <memory>
#include <string>
#include <vector>

namespace Clavern::Scene {

class Effect;

class EffectPass {
public:
    EffectPass(Effect& effect, std::string name) : effect_(&effect), name_(std::move(name)) {}
    const std::string& Name() const { return name_; }
    // Makes the effect's current parameters those of the following draws.
    void Apply();

private:
    Effect* effect_;
    std::string name_;
};

class EffectTechnique {
public:
    explicit EffectTechnique(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }
    std::vector<EffectPass> Passes;

private:
    std::string name_;
};

class Effect : public GraphicsResource {
public:
    explicit Effect(Clavern::Scene::GraphicsDevice& device);
    EffectTechnique* CurrentTechnique() { return &technique_; }
    // Applies the parameters to the device (what a pass's Apply does).
    void ApplyParameters();
    int ApplyCount() const { return applies_; }

protected:
    virtual ShaderParameters Parameters() const = 0;

private:
    EffectTechnique technique_;
    int applies_ = 0;
};

// Matrices of any effect that has them (models set them through this).
class IEffectMatrices {
public:
    virtual ~IEffectMatrices() = default;
    Matrix World = Matrix::Identity();
    Matrix View = Matrix::Identity();
    Matrix Projection = Matrix::Identity();
};

struct DirectionalLight {
    bool Enabled = false;
    Vector3 Direction{0, 0, -1};
    Vector3 DiffuseColor{1, 1, 1};
    Vector3 SpecularColor{0, 0, 0};
};

class BasicEffect : public Effect, public IEffectMatrices {
public:
    explicit BasicEffect(Clavern::Scene::GraphicsDevice& device);

    Vector3 DiffuseColor{1, 1, 1};
    Vector3 EmissiveColor{0, 0, 0};
    Vector3 SpecularColor{1, 1, 1};
    float SpecularPower = 16;
    Vector3 AmbientLightColor{0, 0, 0};
    float Alpha = 1;
    bool LightingEnabled = false;
    bool PreferPerPixelLighting = false;
    bool TextureEnabled = false;
    bool VertexColorEnabled = false;
    std::shared_ptr<Texture2D> Texture;
    DirectionalLight DirectionalLight0, DirectionalLight1, DirectionalLight2;

    // Switches lighting on with the three-light rig and its ambient colour.
    void EnableDefaultLighting();

protected:
    ShaderParameters Parameters() const override;
};

class AlphaTestEffect : public Effect, public IEffectMatrices {
public:
    explicit AlphaTestEffect(Clavern::Scene::GraphicsDevice& device);

    Vector3 DiffuseColor{1, 1, 1};
    float Alpha = 1;
    bool VertexColorEnabled = false;
    std::shared_ptr<Texture2D> Texture;
    CompareFunction AlphaFunction = CompareFunction::Greater;
    int ReferenceAlpha = 0; // 0..255

protected:
    ShaderParameters Parameters() const override;
};

} // namespace Clavern::Scene
