# Sourced by the desktop checks: desktop_prefix BUILD WORK puts what the
# desktop packages install from build tree BUILD into the
# temporary prefix WORK/prefix, writes the fixtures to WORK/fixtures, and
# exports what programs need to find the loaders there:
#   GDK_PIXBUF_MODULE_FILE, XDG_DATA_DIRS, and
#   QT5_PLUGINS / QT6_PLUGINS for QT_PLUGIN_PATH.
# DESKTOP_PRELOAD, when set, is preloaded into gdk-pixbuf-query-loaders (the
# ASan runtime, for loaders built with it).
desktop_components=(tesmora-mime gdk-pixbuf-loader-grp qt5-image-formats-plugin-grp
                    qt6-image-formats-plugin-grp)

desktop_prefix() {
  local build="$1" work="$2"
  local prefix="$work/prefix" component
  rm -rf "$prefix" "$work/fixtures" "$work/share"
  for component in "${desktop_components[@]}"; do
    cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null
  done

  mkdir -p "$work/fixtures"
  "$build/desktop/tests/tesmora_desktop_fixtures" "$work/fixtures"
  cp examples/sample.grp "$work/fixtures/sample.grp"
  printf 'sample.grp\t0\t1\texamples/sample.grp\n' >>"$work/fixtures/cases.tsv"

  # A MIME database of our own type alone, searched before the system's.
  mkdir -p "$work/share/mime/packages"
  cp "$prefix/share/mime/packages/tesmora.xml" "$work/share/mime/packages/"
  update-mime-database "$work/share/mime" 2>/dev/null
  export XDG_DATA_DIRS="$work/share:/usr/share"

  local system_dir loader query
  system_dir=$(pkg-config --variable=gdk_pixbuf_moduledir gdk-pixbuf-2.0)
  query=$(pkg-config --variable=gdk_pixbuf_query_loaders gdk-pixbuf-2.0)
  loader=$(find "$prefix" -name libpixbufloader-grp.so)
  [[ -n "$loader" ]] || { echo "desktop: no libpixbufloader-grp.so in $prefix" >&2; return 1; }
  # The system's loaders too: the checks read PNG screenshots and thumbnails.
  LD_PRELOAD="${DESKTOP_PRELOAD:-}" ASAN_OPTIONS=detect_leaks=0 \
    "$query" "$system_dir"/*.so "$loader" >"$work/loaders.cache"
  grep -q '"grp"' "$work/loaders.cache" || { echo "desktop: gdk-pixbuf-query-loaders did not take $loader" >&2; return 1; }
  export GDK_PIXBUF_MODULE_FILE="$work/loaders.cache"

  QT5_PLUGINS=$(dirname "$(dirname "$(find "$prefix" -path '*qt5/plugins/imageformats/*.so')")")
  QT6_PLUGINS=$(dirname "$(dirname "$(find "$prefix" -path '*qt6/plugins/imageformats/*.so')")")
  export QT5_PLUGINS QT6_PLUGINS
}
