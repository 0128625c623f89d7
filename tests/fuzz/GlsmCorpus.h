// The project's own ".glsm" corpora, built byte by byte: seeds that cover
// every mesh-object mode, face-group kind and mode, archive version of each
// record, morph targets and skinned objects; and malformed files, each
// named for what it breaks, with what loading them must end in.
#pragma once

#include <string>
#include <vector>

namespace vxfuzz {

struct TCorpusFile {
  std::string name;   // file name without the extension
  std::string bytes;
};

struct TMalformedFile {
  std::string name;
  std::string bytes;
  // The exception class the load ends in and a piece of its message; an
  // empty class: the file loads (what it breaks is left out of drawing and
  // extraction) and must then work all the way.
  std::string errorClass;
  std::string fragment;
};

std::vector<TCorpusFile> SeedFiles();
std::vector<TMalformedFile> MalformedFiles();

// The name of the most derived exception class of the system that `e` is.
std::string ExceptionClassName(const std::exception& e);

}  // namespace vxfuzz
