/*
 * Turns effect properties into ShaderParameters for the device. Every effect has one technique
 * with a single pass, whose Apply calls ApplyParameters; that hands the subclass's Parameters
 * snapshot to the device and counts the applies. BasicEffect and AlphaTestEffect copy their
 * matrices, colours and switches into the snapshot, and add texture data only when a texture is
 * used.
 */
#include "framework/graphics/Effects.h"

namespace Clavern::Scene {

void EffectPass::Apply() { effect_->ApplyParameters(); }

Effect::Effect(Clavern::Scene::GraphicsDevice& device) : GraphicsResource(device), technique_("Default") {
    // With a single pass, each draw of a model part with this effect runs once.
    technique_.Passes.emplace_back(*this, "Pass0");
}

void Effect::ApplyParameters() {
    // Applying a disposed effect, or one with no device, throws std::logic_error instead of
    // reaching the device.
    if (IsDisposed() || !GraphicsDevice()) throw std::logic_error("effect used after disposal");
    GraphicsDevice()->SetShader(Parameters());
    // The counter is what ApplyCount reports: one per pass applied.
    ++applies_;
}

BasicEffect::BasicEffect(Clavern::Scene::GraphicsDevice& device) : Effect(device) {}

void BasicEffect::EnableDefaultLighting() {
    LightingEnabled = true;
    AmbientLightColor = {0.05333332f, 0.09882354f, 0.1819608f};
    DirectionalLight0 = {true, {-0.5265408f, -0.5735765f, -0.6275069f}, {1, 0.9607844f, 0.8078432f},
                         {1, 0.9607844f, 0.8078432f}};
    DirectionalLight1 = {true, {0.7198464f, 0.3420201f, 0.6040227f}, {0.9647059f, 0.7607844f, 0.4078432f}, {0, 0, 0}};
    DirectionalLight2 = {true, {0.4545195f, -0.7660444f, 0.4545195f}, {0.3231373f, 0.3607844f, 0.3937255f},
                         {0.3231373f, 0.3607844f, 0.3937255f}};
}

ShaderParameters BasicEffect::Parameters() const {
    ShaderParameters p;
    p.Kind = ShaderKind::Basic;
    p.World = World;
    p.View = View;
    p.Projection = Projection;
    p.DiffuseColor = DiffuseColor;
    p.EmissiveColor = EmissiveColor;
    p.SpecularColor = SpecularColor;
    p.SpecularPower = SpecularPower;
    p.AmbientLightColor = AmbientLightColor;
    p.Alpha = Alpha;
    p.LightingEnabled = LightingEnabled;
    p.PerPixelLighting = PreferPerPixelLighting;
    // Texturing needs both the switch and a texture, so TextureEnabled with no texture draws
    // untextured and Texture is never dereferenced when null.
    p.TextureEnabled = TextureEnabled && Texture;
    p.VertexColorEnabled = VertexColorEnabled;
    const DirectionalLight* lights[3] = {&DirectionalLight0, &DirectionalLight1, &DirectionalLight2};
    for (int i = 0; i < 3; ++i)
        p.Lights[i] = {lights[i]->Enabled, Vector3::Normalize(lights[i]->Direction), lights[i]->DiffuseColor,
                       lights[i]->SpecularColor};
    if (p.TextureEnabled) {
        p.Texture = Texture->Id();
        p.TextureBottomUp = Texture->IsBottomUp();
    }
    return p;
}

AlphaTestEffect::AlphaTestEffect(Clavern::Scene::GraphicsDevice& device) : Effect(device) {}

ShaderParameters AlphaTestEffect::Parameters() const {
    ShaderParameters p;
    p.Kind = ShaderKind::AlphaTest;
    p.World = World;
    p.View = View;
    p.Projection = Projection;
    p.DiffuseColor = DiffuseColor;
    p.Alpha = Alpha;
    p.VertexColorEnabled = VertexColorEnabled;
    p.AlphaFunction = AlphaFunction;
    p.ReferenceAlpha = ReferenceAlpha;
    // Unlike BasicEffect, texturing here has no switch: setting Texture turns it on.
    if (Texture) {
        p.TextureEnabled = true;
        p.Texture = Texture->Id();
        p.TextureBottomUp = Texture->IsBottomUp();
    }
    return p;
}

} // namespace Clavern::Scene
