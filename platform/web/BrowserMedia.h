#pragma once

#include <map>
#include <string>

#include "toolkit/foundation/OnDemandResources.h"

namespace tk::platform {

// The songs and spoken numbers of the browser build, which the site keeps
// out of the first load (tools/web.sh): each song is a file of its own and
// the numbers one pack, fetched when first needed, written into the
// resources and kept in the browser's cache for the next visit.
namespace BrowserMedia {

// The files the page lists (zimbleMedia), under `resourcePath`, and the
// pack each comes in; their folders are made, so a bare name finds them.
std::map<std::string, std::string> files(const std::string& resourcePath);
// Fetches a pack: from the browser's cache when it was fetched before, else
// from the site (then kept); checked against its size and content hash.
void fetch(const std::string& resourcePath, const std::string& pack, OnDemandResources::Done done);

}  // namespace BrowserMedia

}  // namespace tk::platform
