#!/usr/bin/env bash
# Builds the Debian package from a built tree, checks its control fields and
# files, unpacks it into a temporary root and starts both programs from there,
# offscreen, with a new shop folder: the back office makes the shop's store
# from the command line and both reach their sign-in windows on it.
# Usage: test-package.sh BUILD_DIR [CPACK]
set -uo pipefail
build=$(cd "$1" && pwd)
cpack=${2:-cpack}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect() {  # expect TEXT-TO-FIND IN-TEXT WHAT
  case "$2" in *"$1"*) ;; *) fail "$3: no '$1' in: $2" ;; esac
}

if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
arch=$(dpkg --print-architecture)
deb=$(ls "$tmp"/out/pharmacy_*_"$arch".deb 2>/dev/null | head -1)
[ -n "$deb" ] || { ls "$tmp/out"; echo "FAIL: no pharmacy_<version>_$arch.deb"; exit 1; }
echo "package: $(basename "$deb")"

# Control fields: what dpkg-shlibdeps found and what Qt loads at run time.
[ "$(dpkg-deb -f "$deb" Package)" = pharmacy ] || fail "Package field"
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6sql6 libsodium libsqlite3 libqt6sql6-sqlite libqt6sql6-psql qt6-translations-l10n fonts-noto-cjk; do
  expect "$d" "$depends" "Depends"
done

# Files: programs, plugins and help together, links in /usr/bin, menu entries and icons.
files=$(dpkg-deb -c "$deb")
for f in ./usr/lib/pharmacy/cash ./usr/lib/pharmacy/backdesk ./usr/lib/pharmacy/makedemo \
         ./usr/lib/pharmacy/libprintC.so ./usr/lib/pharmacy/libMDP.so ./usr/lib/pharmacy/INSTALLED \
         ./usr/lib/pharmacy/help/M.htm ./usr/lib/pharmacy/help/first.htm \
         "./usr/bin/cash -> ../lib/pharmacy/cash" "./usr/bin/backdesk -> ../lib/pharmacy/backdesk" \
         ./usr/share/applications/pharmacy-cash.desktop ./usr/share/applications/pharmacy-backdesk.desktop \
         ./usr/share/icons/hicolor/scalable/apps/pharmacy-cash.svg \
         ./usr/share/icons/hicolor/scalable/apps/pharmacy-backdesk.svg; do
  expect "$f" "$files" "file list"
done
case "$files" in *"db.mdb"*|*"cash.ini"*) fail "the package carries shop files" ;; esac

root="$tmp/root"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x"; exit 1; }
bin="$root/usr/lib/pharmacy"
for e in pharmacy-cash pharmacy-backdesk; do
  entry=$(cat "$root/usr/share/applications/$e.desktop")
  expect "Type=Application" "$entry" "$e.desktop"
  expect "Icon=$e" "$entry" "$e.desktop"
  expect "Categories=Office;Finance;" "$entry" "$e.desktop"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/$e.desktop" || fail "$e.desktop does not validate"
  fi
done
expect "Name[zh_CN]=收银系统" "$(cat "$root/usr/share/applications/pharmacy-cash.desktop")" "cash entry"
expect "Name[zh_CN]=后台管理" "$(cat "$root/usr/share/applications/pharmacy-backdesk.desktop")" "backdesk entry"

export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/.local/share" XDG_CONFIG_HOME="$tmp/home/.config"
mkdir -p "$HOME"
unset PHARMACY_SHOP_DIR PHARMACY_ADMIN_PASSWORD

# No store yet: the counter names the shop folder (the user's data folder) and 后台管理.
out=$("$bin/cash" --check-start 2>&1)
[ $? -ne 0 ] || fail "cash reached a sign-in window without a store"
expect "$XDG_DATA_HOME/pharmacy/" "$out" "cash without a store"
expect "后台管理" "$out" "cash without a store"
[ -d "$XDG_DATA_HOME/pharmacy" ] || fail "the user's shop folder was not created"

# A shared shop folder named by the environment.
export PHARMACY_SHOP_DIR="$tmp/shop"
out=$("$bin/backdesk" --check-start 2>&1)
expect "new-shop window: 新建店铺" "$out" "backdesk without a store"

# Scripted set-up; the password comes from standard input, a bad one is refused.
out=$(printf 'x\n' | "$bin/backdesk" --new-store --shop-name 测试药房 2>&1)
[ $? -ne 0 ] || fail "--new-store without --admin succeeded"
out=$(printf 'Geheim-1\n' | "$bin/backdesk" --new-store --shop-name 测试药房 --admin 店长 2>&1)
[ $? -eq 0 ] || fail "--new-store: $out"
[ -f "$tmp/shop/db.mdb" ] || fail "no store in the shop folder"
[ -d "$tmp/shop/数据库备份" ] || fail "no backup folder in the shop folder"
out=$(printf 'other\n' | "$bin/backdesk" --new-store --shop-name 另一家 --admin 店长 2>&1)
[ $? -ne 0 ] || fail "--new-store overwrote an existing store"

out=$("$bin/backdesk" --check-start 2>&1)
[ $? -eq 0 ] || fail "backdesk did not reach its sign-in window: $out"
expect "sign-in window: 收银系统后台管理登录 | accounts: 店长" "$out" "backdesk"
out=$("$bin/cash" --check-start 2>&1)
[ $? -eq 0 ] || fail "cash did not reach its sign-in window: $out"
expect "sign-in window: 登录" "$out" "cash"

# Nothing of the shop was written beside the installed programs.
extra=$(find "$bin" -newer "$deb" -not -path "$bin" | head)
[ -z "$extra" ] || fail "files written into the program folder: $extra"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package test passed"
