#pragma once
// Many copies of meshes drawn with one call: each copy's vertices are moved
// by its world matrix on the CPU into a dynamic buffer, then all are drawn
// with one effect at an identity world. The picture is the one that drawing
// each copy with its world would give when the effect's other parameters
// are the same for all copies (callers group copies so).

#include "framework/content/Model.h"
#include "scene/content/MeshData.h"

#include <memory>
#include <vector>

namespace Clavern::Scene {

class InstanceBatch {
public:
    struct Copy {
        int Source = 0; // index into the sources
        Matrix World;
    };

    // sources: the meshes' vertices and indices as uploaded; effect: the
    // effect their models draw them with (all of one material).
    InstanceBatch(std::vector<MeshData> sources, BasicEffect& effect);

    BasicEffect& Effect() const { return *effect_; }
    // Draws the copies (a copy equal to an earlier one is drawn once). The
    // caller has set the effect's other parameters. Each slot has buffers
    // of its own, so several draws of one frame (one per group of copies)
    // do not overwrite each other's vertices. Throws std::length_error when
    // the copies need more than 65535 vertices.
    void Draw(const std::vector<Copy>& copies, std::size_t slot = 0);

private:
    std::vector<MeshData> sources_;
    BasicEffect* effect_;
    std::vector<VertexPositionNormalTexture> vertices_;
    std::vector<std::uint16_t> indices_;
    struct Buffers {
        std::unique_ptr<DynamicVertexBuffer> Vertices;
        std::unique_ptr<DynamicIndexBuffer> Indices;
    };
    std::vector<Buffers> slots_;
};

} // namespace Clavern::Scene
