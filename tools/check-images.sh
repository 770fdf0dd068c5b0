#!/usr/bin/env bash
# Checks the images the app loads by name and the build-time configuration
# that names the app icons. Usage: tools/check-images.sh [RESOURCES_DIR]
#
# The app loads SVGs through SDL_image, whose parser knows far less than
# librsvg: a file can look right in an editor and draw blank or flat in the
# app. So besides the static rules, every image is drawn by both and the two
# must agree (skipped when no C compiler or SDL_image headers are present).
set -uo pipefail

res="${1:-$(cd "$(dirname "$0")/.." && pwd)/resources}"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for tool in jq xmllint rsvg-convert; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 2; }
done

config="$res/Configuration.json"
images=(assets/buttons/btn-large assets/buttons/btn-small assets/icon-play assets/icon-menu
        assets/icon-back-arrow close)

# --- configuration -----------------------------------------------------------
if ! jq -e 'type == "object"' "$config" >/dev/null 2>&1; then
    fail "$config is missing or not a JSON object"
else
    for key in appStoreId analyticsId feedbackEmail promotionHost websiteHost appStoreAppPageURL; do
        jq -e --arg k "$key" '.[$k] | type == "string" and length > 0' "$config" >/dev/null ||
            fail "configuration: \"$key\" must be a non-empty string"
    done
    # Each rule: a jq test over the whole object, then what it means.
    # shellcheck disable=SC2016  # the $ names are jq variables
    rules=(
        '.appStoreId | test("^[0-9]+$")'
        '"appStoreId" must be decimal digits'
        '.analyticsId | test("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")'
        '"analyticsId" must be an upper-case UUID'
        '.feedbackEmail | test("^[^@ ]+@[a-z0-9.-]+\\.example$")'
        '"feedbackEmail" must be an address at a .example domain'
        '[.promotionHost, .websiteHost] | all(test("^[a-z0-9-]+(\\.[a-z0-9-]+)*\\.example$"))'
        '"promotionHost" and "websiteHost" must be bare .example host names'
        '.appStoreAppPageURL | test("^https://[a-z0-9.-]+\\.example/app/$")'
        '"appStoreAppPageURL" must be an https .example address ending in "/app/"'
        '(.QGApps | length) == 11 and (.VexaApps | length) == 4'
        '"QGApps" must hold 11 entries and "VexaApps" 4'
        '[.QGApps[], .VexaApps[]] | all(keys == ["icon", "name", "storeId"]
             and (.name | type == "string" and length > 0)
             and (.storeId | type == "string" and test("^[0-9]+$")))'
        'every entry needs exactly "name", "icon" and a digits-only "storeId"'
        '[.QGApps[], .VexaApps[]] | map(.storeId) | length == (unique | length)'
        'store ids must be unique'
        '.QGApps | all(.icon | test("^icons/[a-z0-9-]+$"))'
        '"QGApps" icons must live directly under "icons/"'
        '.VexaApps | all(.icon | test("^icons/vexa/[a-z0-9-]+$"))'
        '"VexaApps" icons must live under "icons/vexa/"'
        '.VexaApps | all(.name | test("^[^ ].* - [^ ].*$"))'
        '"VexaApps" names read "name - tag line"'
        '. as $c | [.QGApps[] | select(.storeId == $c.appStoreId)] | length > 0 and .[0].name == "Zimble"'
        '"appStoreId" must be the store id of the "Zimble" entry of "QGApps"'
    )
    for ((i = 0; i < ${#rules[@]}; i += 2)); do
        jq -e "${rules[i]}" "$config" >/dev/null 2>&1 || fail "configuration: ${rules[i + 1]}"
    done
    while IFS= read -r icon; do
        images+=("$icon")
    done < <(jq -r '[.QGApps[]?, .VexaApps[]?] | .[].icon | strings' "$config" 2>/dev/null)
fi

# --- static rules for each image -----------------------------------------------
# Elements and attributes SDL_image's parser ignores or gets wrong.
unsupported='//*[local-name()="text" or local-name()="filter" or local-name()="mask"
    or local-name()="clipPath" or local-name()="pattern" or local-name()="use"
    or local-name()="image" or local-name()="style" or local-name()="foreignObject"
    or local-name()="symbol" or local-name()="switch"] | //@style | //@class
    | //@*[local-name()="href"] | //@*[starts-with(local-name(), "filter")]'
# Unitless bounding-box gradient coordinates are taken as pixels, so the
# gradient collapses into a flat colour; percentages work in both renderers.
flatGradients='//*[(local-name()="linearGradient" or local-name()="radialGradient")
    and not(@gradientUnits="userSpaceOnUse")]/@*[(local-name()="x1" or local-name()="y1"
    or local-name()="x2" or local-name()="y2" or local-name()="cx" or local-name()="cy"
    or local-name()="r" or local-name()="fx" or local-name()="fy")
    and not(contains(., "%"))]'

existing=()
for name in "${images[@]}"; do
    file="$res/$name.svg"
    if [[ ! -f "$file" ]]; then
        fail "$name: no file $file"
        continue
    fi
    if ! xmllint --noout "$file" 2>/dev/null; then
        fail "$name: not well-formed XML"
        continue
    fi
    root=$(xmllint --xpath 'local-name(/*)' "$file" 2>/dev/null)
    [[ "$root" == svg ]] || fail "$name: root element is <$root>, not <svg>"
    for attr in width height viewBox; do
        xmllint --xpath "string(/*/@$attr)" "$file" 2>/dev/null | grep -q . ||
            fail "$name: the <svg> element needs $attr"
    done
    found=$(xmllint --xpath "$unsupported" "$file" 2>/dev/null | tr -s "\n" " " | head -c 200)
    [[ -z "$found" ]] || fail "$name: uses what SDL_image cannot draw: $found"
    found=$(xmllint --xpath "$flatGradients" "$file" 2>/dev/null | tr -s "\n" " " | head -c 200)
    [[ -z "$found" ]] || fail "$name: gradient coordinates need % units:$found"
    existing+=("$file")
done

# --- the two renderers must agree ----------------------------------------------
if command -v cc >/dev/null && command -v compare >/dev/null &&
    pkg-config --exists sdl2 SDL2_image 2>/dev/null; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cat >"$work/load.c" <<'EOF'
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <stdlib.h>
int main(int argc, char** argv) {
    SDL_RWops* rw = SDL_RWFromFile(argv[1], "rb");
    SDL_Surface* s = rw ? IMG_LoadSizedSVG_RW(rw, atoi(argv[3]), 0) : NULL;
    return s && IMG_SavePNG(s, argv[2]) == 0 ? 0 : 1;
}
EOF
    # shellcheck disable=SC2046
    if cc "$work/load.c" -o "$work/load" $(pkg-config --cflags --libs sdl2 SDL2_image) 2>/dev/null; then
        for file in "${existing[@]}"; do
            name=${file#"$res/"}
            if ! "$work/load" "$file" "$work/sdl.png" 120 ||
                ! rsvg-convert -w 120 "$file" -o "$work/rsvg.png"; then
                fail "${name%.svg}: a renderer could not draw it"
                continue
            fi
            rmse=$(compare -metric RMSE "$work/sdl.png" "$work/rsvg.png" null: 2>&1 |
                sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
            # Anti-aliasing alone stays under 3 %; a dropped gradient or shape is 7 % or more.
            awk -v r="${rmse:-1}" 'BEGIN { exit !(r < 0.04) }' ||
                fail "${name%.svg}: SDL_image and librsvg disagree (RMSE ${rmse:-?})"
        done
    else
        echo "note: could not build the SDL_image probe; renderer comparison skipped"
    fi
else
    echo "note: no C compiler, ImageMagick or SDL_image headers; renderer comparison skipped"
fi

if ((failures > 0)); then
    echo "$failures problem(s) found"
    exit 1
fi
echo "all ${#images[@]} images and the configuration are fine"
