# The Debian package: built from this build into a scratch folder, its control
# fields and contents checked, lintian clean at the pedantic level (but for
# the tags the package overrides, with their reasons), unpacked into a
# temporary root, and that copy run: --version, then the host on a page that
# asks the bridge.
pkg_dir="$state_dir/package"
mkdir -p "$pkg_dir"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$pkg_dir" >"$state_dir/cpack.log" 2>&1 ||
  { cat "$state_dir/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$pkg_dir"/nimbral_*.deb 2>/dev/null | head -n1)
[[ -f "$deb" ]] || fail "no package was made"

version=$("$build/app/bin/nimbral" --version) || fail "--version failed"
[[ "$version" =~ ^Nimbral\ ([0-9.]+)$ ]] || fail "unexpected --version text: $version"
version=${BASH_REMATCH[1]}

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == nimbral ]] || fail "package name $(field Package)"
[[ $(field Version) == "$version" ]] || fail "package version $(field Version), program $version"
for dep in libwebkit2gtk-4.1-0 libgtk-3-0 bubblewrap xdg-dbus-proxy; do
  field Depends | grep -q "$dep" || fail "Depends lacks $dep: $(field Depends)"
done
field Recommends | grep -q gnome-keyring || fail "Recommends lacks gnome-keyring"

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for path in ./usr/bin/nimbral ./usr/lib/nimbral/bin/nimbral ./usr/lib/nimbral/bin/config.xml \
  ./etc/nimbral/config.xml ./usr/lib/nimbral/Resources \
  ./usr/lib/nimbral/lib/libnimbralwebext.so ./usr/share/nimbral/Resources/nonet/content.html \
  ./usr/share/applications/org.nimbral.Nimbral.desktop \
  ./usr/share/metainfo/org.nimbral.Nimbral.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/org.nimbral.Nimbral.svg \
  ./usr/share/icons/hicolor/48x48/apps/org.nimbral.Nimbral.png \
  ./usr/share/man/man1/nimbral.1.gz ./usr/share/doc/nimbral/copyright; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done

# The packaged configuration is a conffile: upgrades keep local edits.
dpkg-deb -I "$deb" conffiles | grep -qxF /etc/nimbral/config.xml ||
  fail "/etc/nimbral/config.xml is not a conffile"
[[ $(dpkg-deb -c "$deb" | awk '$6 == "./usr/lib/nimbral/bin/config.xml" { print $8 }') == \
  /etc/nimbral/config.xml ]] || fail "bin/config.xml does not lead to /etc/nimbral/config.xml"

if command -v lintian >/dev/null; then
  lintian --pedantic --allow-root "$deb" >"$state_dir/lintian.log" 2>&1 || true
  if grep -qE '^(E|W|P):' "$state_dir/lintian.log"; then
    cat "$state_dir/lintian.log" >&2
    fail "lintian reports findings"
  fi
fi

root="$state_dir/root"
dpkg -x "$deb" "$root"
[[ $("$root/usr/bin/nimbral" --version) == "Nimbral $version" ]] ||
  fail "the unpacked copy's --version differs"
DISPLAY= DBUS_SESSION_BUS_ADDRESS= "$root/usr/bin/nimbral" --help | grep -q -- '--appsrc' ||
  fail "--help without display does not list --appsrc"

cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
# The unpacked copy's bin/config.xml leads to /etc, which this unpacking does
# not fill: the packaged file is named instead (--appsrc acts through it).
start_host "$root/usr/bin/nimbral" --config="$root/etc/nimbral/config.xml" \
  --appsrc="http://127.0.0.1:$SERVER_PORT/package-probe.html"
expect_window "Package Bridge $version" 90
