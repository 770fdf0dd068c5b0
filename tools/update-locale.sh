#!/usr/bin/env bash
# Makes the translation template resources/locale/zimble.pot from the code
# and brings every catalogue up to date with it (msgmerge keeps what is
# translated). With --check it changes nothing: it fails when the template
# is out of date or a catalogue is not wholly translated and valid.
set -euo pipefail
cd "$(dirname "$0")/.."
locale=resources/locale
template=$(mktemp --suffix=.pot)
trap 'rm -f "$template"' EXIT

mapfile -t sources < <(git ls-files -- '*.cpp' | grep -vE '^(tests|bench|fuzz)/' | sort)
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=localized \
  --keyword=localizedPlural:1,1 --add-comments=TRANSLATORS: --sort-output --no-location \
  --package-name=Zimble --msgid-bugs-address=" " --no-wrap \
  -o "$template.code" "${sources[@]}"
# Keys the code builds from parts ("Check out " and the app's name).
msgcat --use-first --no-wrap --sort-output --no-location -o "$template" "$template.code" "$locale/built-keys.pot"
rm -f "$template.code"
sed -i -e '/^"POT-Creation-Date:/d' -e 's/charset=CHARSET/charset=UTF-8/' "$template"

if [ "${1:-}" = "--check" ]; then
  if ! diff -u "$locale/zimble.pot" "$template"; then
    echo "update-locale: $locale/zimble.pot is out of date: run tools/update-locale.sh" >&2
    exit 1
  fi
  status=0
  shopt -s nullglob
  for po in "$locale"/*.po; do
    stats=$(msgfmt --check --statistics -o /dev/null "$po" 2>&1) || { echo "$po: $stats" >&2; status=1; continue; }
    echo "$(basename "$po"): $stats"
    if grep -qE 'untranslated|fuzzy' <<<"$stats"; then
      echo "update-locale: $po is not wholly translated" >&2
      status=1
    fi
    if msgcmp --use-untranslated "$po" "$locale/zimble.pot" 2>/dev/null; then :; else
      echo "update-locale: $po does not match the template" >&2
      status=1
    fi
  done
  exit $status
fi

cp "$template" "$locale/zimble.pot"
shopt -s nullglob
for po in "$locale"/*.po; do
  msgmerge --quiet --update --backup=none --no-wrap --no-fuzzy-matching --sort-output --no-location "$po" "$locale/zimble.pot"
done
echo "update-locale: $locale/zimble.pot has $(grep -c '^msgid ' "$locale/zimble.pot") entries"
