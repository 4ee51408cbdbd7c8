#pragma once

#include <string_view>

namespace jex_studio::testing {

// A stand-in interpreter: runs the script it is given with sh, so each test writes the encoder
// or orchestrator it needs as a small shell script at the real relative location.
inline constexpr std::string_view kFakePython = "#!/bin/sh\nexec /bin/sh \"$@\"\n";

// A stand-in compiler that logs its arguments and "builds" by copying the source (a shell script)
// to the -o path; a missing source fails like a real compiler.
inline constexpr std::string_view kFakeCc = R"(#!/bin/sh
echo "$*" >> cc.log
out=; src=
while [ $# -gt 0 ]; do
  case "$1" in
    -o) out=$2; shift ;;
    *.c) src=$1 ;;
  esac
  shift
done
[ -f "$src" ] || { echo "cc: error: $src: No such file or directory" >&2; exit 1; }
cp "$src" "$out" && chmod 755 "$out"
)";

// A stand-in compiler that logs its arguments and fails as on a syntax error, building nothing.
inline constexpr std::string_view kFailingCc = R"(#!/bin/sh
echo "$*" >> cc.log
echo "gpu_bench.c:1:1: error: expected declaration" >&2
exit 1
)";

}  // namespace jex_studio::testing
