/*
 * Keeps one process-wide table of named asset generators and, per manager, a cache of what they
 * produced. Lookups first make sure the built-in assets are registered. LoadAsset resolves a name
 * under RootDirectory or bare, checks the requested kind, runs the generator on the graphics
 * device and caches the result. Unload disposes of the cached assets.
 */
#include "framework/content/ContentManager.h"

#include "framework/content/BuiltinContent.h"

#include <QFile>

#include <mutex>

namespace Clavern::Scene {

namespace {
std::mutex registryMutex;
std::map<std::string, ContentRegistry::Generator>& Registry() {
    static std::map<std::string, ContentRegistry::Generator> registry;
    return registry;
}
void EnsureBuiltins() {
    static std::once_flag once;
    // EnsureBuiltins is called before Find takes registryMutex, since the built-in registration
    // takes that mutex itself.
    std::call_once(once, [] { RegisterBuiltinContent(); });
}
// The kind numbers are the generator variant's indices: 0 model, 1 font, 2 texture.
const char* KindName(int kind) { return kind == 0 ? "model" : kind == 1 ? "font" : "texture"; }
} // namespace

void ContentRegistry::RegisterModel(const std::string& name, ModelGenerator generator) {
    std::lock_guard lock(registryMutex);
    // A second registration under a name replaces the first, and models, fonts and textures share
    // one name space.
    Registry()[name] = std::move(generator);
}
void ContentRegistry::RegisterFont(const std::string& name, FontGenerator generator) {
    std::lock_guard lock(registryMutex);
    Registry()[name] = std::move(generator);
}
void ContentRegistry::RegisterTexture(const std::string& name, TextureGenerator generator) {
    std::lock_guard lock(registryMutex);
    Registry()[name] = std::move(generator);
}
bool ContentRegistry::Contains(const std::string& name) { return Find(name).has_value(); }

std::optional<ContentRegistry::Generator> ContentRegistry::Find(const std::string& name) {
    EnsureBuiltins();
    std::lock_guard lock(registryMutex);
    auto it = Registry().find(name);
    if (it == Registry().end()) return std::nullopt;
    // Returns a copy, so the generator runs outside the lock.
    return it->second;
}

ContentManager::ContentManager(IGraphicsDeviceService& graphics, std::string rootDirectory)
    : RootDirectory(std::move(rootDirectory)), graphics_(graphics) {
    EnsureBuiltins();
}

ContentManager::~ContentManager() { Unload(); }

GraphicsDevice& ContentManager::Device(const std::string& assetName) {
    GraphicsDevice* device = graphics_.GetGraphicsDevice();
    if (!device) throw ContentLoadException("cannot load '" + assetName + "': no graphics device yet");
    return *device;
}

ContentManager::Asset ContentManager::LoadAsset(const std::string& assetName, int kind) {
    // RootDirectory "Content" with "Models/Cube" tries "Content/Models/Cube" first, then
    // "Models/Cube"; the key that matched is also the cache key.
    std::string key = RootDirectory.empty() ? assetName : RootDirectory + "/" + assetName;
    std::optional<ContentRegistry::Generator> generator = ContentRegistry::Find(key);
    if (!generator) {
        key = assetName;
        generator = ContentRegistry::Find(key);
    }
    if (!generator) throw ContentLoadException("content asset '" + assetName + "' not found");
    // A cached asset is returned without running the generator again, after the same kind check.
    if (auto it = loaded_.find(key); it != loaded_.end()) {
        if (int(it->second.index()) != kind)
            throw ContentLoadException("content asset '" + assetName + "' is not a " + KindName(kind));
        return it->second;
    }
    if (int(generator->index()) != kind)
        throw ContentLoadException("content asset '" + assetName + "' is not a " + KindName(kind));
    Asset asset;
    try {
        switch (kind) {
        case 0: asset = std::get<ModelGenerator>(*generator)(Device(assetName)); break;
        case 1: asset = std::get<FontGenerator>(*generator)(Device(assetName)); break;
        // Textures come from an image generator and are uploaded here. Device throws when there is
        // no graphics device yet.
        default: asset = Texture2D::FromImage(Device(assetName), std::get<TextureGenerator>(*generator)()); break;
        }
    } catch (const ContentLoadException&) {
        // A ContentLoadException passes through as it is; any other exception is wrapped with the
        // asset name.
        throw;
    } catch (const std::exception& e) {
        throw ContentLoadException("content asset '" + assetName + "' failed to load: " + e.what());
    }
    loaded_[key] = asset;
    return asset;
}

void ContentManager::Unload() {
    for (auto& [name, asset] : loaded_) {
        std::visit(
            [](auto& a) {
                using A = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<A, std::shared_ptr<Model>>) a->Dispose();
                else if constexpr (std::is_same_v<A, std::shared_ptr<SpriteFont>>) a->TexturePtr()->Dispose();
                else a->Dispose();
            },
            asset);
    }
    loaded_.clear();
}

std::string DejaVuSansPath() {
    // Tries these font locations in order and returns the first that exists, or an empty string.
    for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/TTF/DejaVuSans.ttf"})
        if (QFile::exists(QString::fromUtf8(path))) return path;
    return {};
}

} // namespace Clavern::Scene
