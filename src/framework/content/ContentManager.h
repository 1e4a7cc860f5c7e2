#pragma once
// Loads content by asset name: models, sprite fonts and textures. Assets are
// written in code: generators registered by name build them on the device
// (there are no asset files besides the system's fonts). A manager caches
// what it loaded and releases it all in Unload. A name nobody registered is
// a ContentLoadException naming it.

#include "framework/content/Model.h"
#include "framework/graphics/SpriteFont.h"

#include <QImage>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>

namespace Clavern::Scene {

class ContentLoadException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Gives the content manager the device once it exists.
class IGraphicsDeviceService {
public:
    virtual ~IGraphicsDeviceService() = default;
    virtual GraphicsDevice* GetGraphicsDevice() = 0;
};

using ModelGenerator = std::function<std::shared_ptr<Model>(GraphicsDevice&)>;
using FontGenerator = std::function<std::shared_ptr<SpriteFont>(GraphicsDevice&)>;
using TextureGenerator = std::function<QImage()>;

// Process-wide table of asset generators. Registering a name again replaces
// its generator. The framework's own assets are registered on first use:
//   "Models/Cube"      unit cube (-0.5..0.5), textured, default lighting
//   "Models/NoteBar"   box of 100 units (-50..50) on every axis, lit, untextured
//   "Fonts/Overlay"    DejaVu Sans, 20 px
//   "Textures/Checker" 64 x 64 checker board
class ContentRegistry {
public:
    static void RegisterModel(const std::string& name, ModelGenerator generator);
    static void RegisterFont(const std::string& name, FontGenerator generator);
    static void RegisterTexture(const std::string& name, TextureGenerator generator);
    static bool Contains(const std::string& name);

    using Generator = std::variant<ModelGenerator, FontGenerator, TextureGenerator>;
    static std::optional<Generator> Find(const std::string& name);
};

class ContentManager {
public:
    explicit ContentManager(IGraphicsDeviceService& graphics, std::string rootDirectory = {});
    ~ContentManager();
    ContentManager(const ContentManager&) = delete;
    ContentManager& operator=(const ContentManager&) = delete;

    // Names are looked up under RootDirectory first ("Root/name"), then as given.
    std::string RootDirectory;

    template <class T>
    std::shared_ptr<T> Load(const std::string& assetName);

    // Releases everything this manager loaded.
    void Unload();

private:
    using Asset = std::variant<std::shared_ptr<Model>, std::shared_ptr<SpriteFont>, std::shared_ptr<Texture2D>>;
    Asset LoadAsset(const std::string& assetName, int kind);
    GraphicsDevice& Device(const std::string& assetName);

    IGraphicsDeviceService& graphics_;
    std::map<std::string, Asset> loaded_;
};

template <class T>
std::shared_ptr<T> ContentManager::Load(const std::string& assetName) {
    constexpr int kind = std::is_same_v<T, Model> ? 0 : std::is_same_v<T, SpriteFont> ? 1 : 2;
    static_assert(std::is_same_v<T, Model> || std::is_same_v<T, SpriteFont> || std::is_same_v<T, Texture2D>,
                  "content is a Model, a SpriteFont or a Texture2D");
    return std::get<kind>(LoadAsset(assetName, kind));
}

// The path of the DejaVu Sans font file, or empty when it is not installed.
std::string DejaVuSansPath();

} // namespace Clavern::Scene
