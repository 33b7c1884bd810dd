#!/usr/bin/env bash
# The steps of the package tests (tests/package/CMakeLists.txt); the first argument names one.
#   install BUILD PREFIX                 cmake --install BUILD into a fresh PREFIX
#   layout PREFIX SOURCE LIBDIR          PREFIX holds exactly the expected files
#   example PREFIX EXAMPLE WORK          the example configures, builds and passes its CTest run
#   pkgconfig PREFIX SOURCES WORK LIBDIR runners built with pkg-config run their documents
#   deb BUILD WORK PREFIX                cpack -G DEB packs the same files as the install
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# The files below a folder, relative to it, sorted; the per-configuration targets file is named
# for whatever build type made it, which the expected list writes as CONFIG.
files_below() {
  (cd "$1" && find . -type f -o -type l) | sed -e 's|^\./||' -e 's|Targets-[a-z]*\.cmake$|Targets-CONFIG.cmake|' | LC_ALL=C sort
}

case "$1" in
install)
  build="$2" prefix="$3"
  rm -rf "$prefix"
  cmake --install "$build" --prefix "$prefix" > /dev/null
  ;;

layout)
  prefix="$2" source="$3" libdir="$4"
  expected="$(mktemp)"
  trap 'rm -f "$expected"' EXIT
  {
    sed -e '/^#/d' -e '/^$/d' -e "s|^LIBDIR/|$libdir/|" "$here/installed-files.txt"
    # Every header a fixture author uses keeps its path below src/, under include/dravix/, and
    # the first release's paths forward to them.
    for folder in tools dravix/document dravix/engine dravix/binding dravix/fixtures platform zorvant; do
      for header in "$source/src/$folder"/*.h; do
        echo "include/dravix/$folder/$(basename "$header")"
      done
    done
    for header in "$source/src/dravix/compat"/*.h; do
      echo "include/dravix/dravix/$(basename "$header")"
    done
  } | LC_ALL=C sort > "$expected"
  diff -u "$expected" <(files_below "$prefix") || fail "the installed files differ from the expected list (- expected, + installed)"
  ;;

example)
  prefix="$2" example="$3" work="$4"
  rm -rf "$work"
  # OpenSSL and libcurl are hidden from the example: a project of engine runners must not need them.
  cmake -S "$example" -B "$work" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_DISABLE_FIND_PACKAGE_OpenSSL=ON -DCMAKE_DISABLE_FIND_PACKAGE_CURL=ON > "$work.configure.log" ||
    { cat "$work.configure.log"; fail "the example does not configure against the installed package"; }
  start=$(date +%s%N)
  cmake --build "$work" || fail "the example does not build against the installed package"
  echo "built the example against the installed package in $(( ($(date +%s%N) - start) / 1000000 )) ms"
  ctest --test-dir "$work" --output-on-failure || fail "the example's documents do not pass"
  [ "$(ctest --test-dir "$work" -N | grep -c 'Test *#')" -ge "$(find "$example/documents" -name '*.html' -o -name '*.md' | wc -l)" ] ||
    fail "the example has fewer document tests than documents"
  # A NO_MESSENGER runner loads no TLS or HTTP library.
  if ldd "$work/shop-runner" | grep -E 'libssl|libcrypto|libcurl'; then
    fail "shop-runner links TLS or HTTP libraries"
  fi
  ;;

pkgconfig)
  prefix="$2" sources="$3" work="$4" libdir="$5"
  rm -rf "$work" && mkdir -p "$work"
  export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
  for package in dravix dravix-messenger; do
    # shellcheck disable=SC2046
    g++ -o "$work/$package-runner" "$sources/Greeting.cpp" $(pkg-config --cflags --libs "$package") ||
      fail "a runner does not build with pkg-config --cflags --libs $package"
    for document in greeting messenger; do
      (cd "$work" && "./$package-runner" -Dravix "$sources/$document.html" "$document-$package.html" \
         > "$document-$package.txt" 2> /dev/null)
      diff -u "$sources/$document-$package.txt" "$work/$document-$package.txt" ||
        fail "$package-runner ran $document.html otherwise than expected"
    done
  done
  ;;

deb)
  build="$2" work="$3" prefix="$4"
  rm -rf "$work" && mkdir -p "$work"
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" > "$work/cpack.log" ||
    { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
  deb="$(ls "$work"/*.deb)"
  [ "$(dpkg-deb -f "$deb" Package)" = dravix ] || fail "the package is not called dravix"
  diff -u <(files_below "$prefix") \
          <(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sed -e 's|^\./usr/||' \
              -e 's|Targets-[a-z]*\.cmake$|Targets-CONFIG.cmake|' | LC_ALL=C sort) ||
    fail "the Debian package's files differ from the install (- installed, + packaged)"
  # Every shared library zedozov loads comes from a package the Debian package depends on, so
  # that installing it on a bare machine gives a program that starts. libgcc_s comes with
  # libstdc++6, which depends on it.
  depends="$(dpkg-deb -f "$deb" Depends | tr -d ' ')"
  dpkg-deb -x "$deb" "$work/root"
  for library in $(readelf -d "$work/root/usr/bin/zedozov" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
    # The file the loader picks, not any file of that name: a machine may hold others (a 32-bit
    # libc6-i386 has its own libm.so.6).
    path="$(ldd "$work/root/usr/bin/zedozov" | awk -v name="$library" '$1 == name {print $3}')"
    # dpkg knows a file by the path its package installed it at, /lib or /usr/lib.
    package="$({ dpkg -S "${path:-*/$library}" || dpkg -S "$(readlink -f "$path")"; } 2> /dev/null | head -1 |
               cut -d: -f1 || true)"
    [ -n "$package" ] || fail "no installed package holds $library, which zedozov loads"
    [ "$package" = libgcc-s1 ] && continue
    case ",$depends," in
      *",$package,"*) ;;
      *) fail "zedozov loads $library from $package, which the package does not depend on ($depends)" ;;
    esac
  done
  ;;

*)
  fail "unknown step $1"
  ;;
esac
