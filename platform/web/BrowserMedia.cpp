/*
 * Brings packs of media files into the app's virtual file system when they are asked for. files()
 * turns the page's list into a map from full path to pack name. fetch() stores the caller's
 * callback under a number and starts the JavaScript side, which takes the pack from the browser's
 * cache or the site, checks it, cuts it into files and reports back through zimbleMediaFetched
 * with the same number. The table of running fetches is what joins the two halves.
 */
#include "platform/web/BrowserMedia.h"

#include <emscripten.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace tk::platform::BrowserMedia {

namespace {

// Callbacks of the fetches still under way, by id. An entry leaves the table just before its
// callback runs.
std::map<int, OnDemandResources::Done>& fetches() {
    static std::map<int, OnDemandResources::Done> running;
    return running;
}

// clang-format off
// The page's map of media files as JSON text (malloc'ed), "{}" without one.
EM_JS(char*, mediaMap, (), {
    var text = JSON.stringify(typeof zimbleMedia === 'object' && zimbleMedia || {});
    var length = lengthBytesUTF8(text) + 1;
    var pointer = _malloc(length);
    stringToUTF8(text, pointer, length);
    return pointer;
});

// Fetches the pack and writes its files under `root`; then tells
// zimbleMediaFetched. What comes, from the cache or the site, must be the
// pack's size and, where the page may hash, its content; only such a pack
// is kept.
EM_JS(void, fetchPack, (const char* rootText, const char* nameText, int id), {
    var root = UTF8ToString(rootText);
    var name = UTF8ToString(nameText);
    var media = typeof zimbleMedia === 'object' && zimbleMedia || {};
    var pack = media.packs && media.packs[name];
    function done(ok) { _zimbleMediaFetched(id, ok ? 1 : 0); }
    if (!pack) {
        done(false);
        return;
    }
    var url = new URL(pack.file, document.baseURI).href;
    function intact(buffer) {
        // The cheap test comes first: a cut-off or wrong answer is mostly caught here without
        // hashing.
        if (buffer.byteLength !== pack.size)
            return Promise.resolve(false);
        // Browsers offer crypto.subtle only in secure contexts; elsewhere the size alone decides.
        if (!(self.crypto && crypto.subtle))
            return Promise.resolve(true);
        return crypto.subtle.digest('SHA-256', buffer).then(function(digest) {
            // The list holds the first 8 bytes of the digest as 16 lowercase hex digits. Padding
            // keeps two digits a byte: 5 becomes "05", not "5".
            var hex = Array.from(new Uint8Array(digest).slice(0, 8), function(b) {
                return b.toString(16).padStart(2, '0');
            }).join("");
            return hex === pack.sha256;
        });
    }
    function fromSite(cache) {
        return fetch(url, {credentials: 'omit'}).then(function(response) {
            if (!response.ok)
                throw new Error('HTTP ' + response.status);
            return response.arrayBuffer();
        }).then(function(buffer) {
            return intact(buffer).then(function(ok) {
                if (!ok)
                    throw new Error('not the pack');
                // Stores a copy without waiting for it; a full or refused cache does not fail the
                // fetch.
                if (cache)
                    cache.put(url, new Response(buffer.slice(0))).catch(function() {});
                return buffer;
            });
        });
    }
    var opened = self.caches ? caches.open('zimble-media').catch(function() { return null; })
                             : Promise.resolve(null);
    opened.then(function(cache) {
        var kept = cache ? cache.match(url).then(function(r) { return r ? r.arrayBuffer() : null; })
                         : Promise.resolve(null);
        // A cache that cannot be read counts as an empty one, and a kept copy that fails the check
        // is fetched again from the site, which replaces it.
        return kept.catch(function() { return null; }).then(function(buffer) {
            if (!buffer)
                return fromSite(cache);
            return intact(buffer).then(function(ok) { return ok ? buffer : fromSite(cache); });
        });
    }).then(function(buffer) {
        var bytes = new Uint8Array(buffer);
        Object.keys(media.files || {}).forEach(function(file) {
            var place = media.files[file];
            // Only a relative name that stays under the resources, as the
            // app's own list of these files takes them.
            if (!Array.isArray(place) || place[0] !== name || file.charAt(0) === '/' ||
                file.split('/').indexOf('..') >= 0)
                return;
            // A place is [pack, offset, size] in bytes: offset 100 with size 50 needs a pack of at
            // least 150 bytes. A range outside the pack fails the whole fetch, though files
            // written before it stay.
            var at = place[1], size = place[2];
            if (!(at >= 0 && size >= 0 && at + size <= bytes.length))
                throw new Error('a file outside the pack');
            var path = root + '/' + file;
            FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
            FS.writeFile(path, bytes.subarray(at, at + size));
        });
        done(true);
    }).catch(function() { done(false); });
});
// clang-format on

}  // namespace

std::map<std::string, std::string> files(const std::string& resourcePath) {
    char* text = mediaMap();
    // With exceptions turned off, bad text gives a discarded value, which is not an object, so the
    // result is an empty map.
    auto map = nlohmann::json::parse(text, nullptr, false);
    std::free(text);
    std::map<std::string, std::string> packOfFile;
    auto listed = map.is_object() ? map.find("files") : map.end();
    if (listed == map.end() || !listed->is_object())
        return packOfFile;
    namespace fs = std::filesystem;
    for (const auto& [file, place] : listed->items()) {
        fs::path relative(file);
        // The name must be relative and have no ".." part: "songs/a.mp3" passes, "/a.mp3" and
        // "songs/../../a.mp3" are skipped. fetchPack applies the same rule, so the files listed
        // here are ones it is willing to write.
        bool inside = !relative.empty() && relative.is_relative();
        for (const auto& part : relative)
            inside = inside && part != "..";
        if (!inside || !place.is_array() || place.empty() || !place[0].is_string())
            continue;
        fs::path path = fs::path(resourcePath) / relative;
        // Taking the error code keeps a folder that cannot be made from throwing; the file is
        // listed all the same.
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        packOfFile[path.string()] = place[0].get<std::string>();
    }
    return packOfFile;
}

void fetch(const std::string& resourcePath, const std::string& pack, OnDemandResources::Done done) {
    static int nextId = 1;
    int id = nextId++;
    // Must be stored before fetchPack starts, because a pack the page does not know is answered at
    // once, inside that call.
    fetches()[id] = std::move(done);
    fetchPack(resourcePath.c_str(), pack.c_str(), id);
}

}  // namespace tk::platform::BrowserMedia

extern "C" EMSCRIPTEN_KEEPALIVE void zimbleMediaFetched(int id, int ok) {
    auto& running = tk::platform::BrowserMedia::fetches();
    auto it = running.find(id);
    if (it == running.end())
        return;
    // Taken out of the table before it is called, so a callback that starts another fetch finds
    // the table settled, and a second answer for this id is ignored.
    auto done = std::move(it->second);
    running.erase(it);
    done(ok != 0);
}
