// Hostile ".glsm" files loaded as the viewer loads them: each malformed file
// ends in the exception of the system that names what is wrong, or, where
// what it breaks is left out of drawing and extraction, loads and works all
// the way. The seeds load and work. The files are those the build writes
// and those the fuzz target has found (tests/data/fuzz-findings).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/GlsmCorpus.h"
#include "tests/fuzz/GlsmUse.h"

namespace {

using vxfuzz::TMalformedFile;

struct THostileFile {
  std::string path;
  std::string errorClass;  // empty: loads and works
  std::string fragment;
};

void PrintTo(const THostileFile& f, std::ostream* os) { *os << f.path; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string kCorpus = VEXPLO_GLSM_CORPUS_DIR;
const std::string kFindings = VEXPLO_TEST_DATA_DIR "/fuzz-findings/";

// What the fuzz target found, each kept as the file it found.
const THostileFile kFindingsTable[] = {
    // Loads; a skinned object without weights has no bone-space meshes,
    // so it is not deformed.
    {"skinned-object-without-weights.glsm", "", ""},
};

std::vector<THostileFile> HostileFiles() {
  std::vector<THostileFile> files;
  for (const TMalformedFile& f : vxfuzz::MalformedFiles())
    files.push_back({kCorpus + "/malformed/" + f.name + ".glsm", f.errorClass, f.fragment});
  for (const THostileFile& f : kFindingsTable)
    if (!f.path.empty()) files.push_back({kFindings + f.path, f.errorClass, f.fragment});
  return files;
}

class HostileFile : public ::testing::TestWithParam<THostileFile> {};

TEST_P(HostileFile, EndsInTheRightExceptionOrWorks) {
  const THostileFile& c = GetParam();
  const std::string bytes = ReadFile(c.path);
  try {
    const std::string failure = vxfuzz::LoadAndUse(bytes);
    EXPECT_EQ(c.errorClass, "") << "loaded";
    EXPECT_EQ(failure, "") << "a file that loaded failed in use";
  } catch (const std::exception& e) {
    EXPECT_EQ(vxfuzz::ExceptionClassName(e), c.errorClass) << e.what();
    EXPECT_NE(c.fragment, "");
    EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
  }
}

std::string CaseName(const ::testing::TestParamInfo<THostileFile>& info) {
  std::string name = std::filesystem::path(info.param.path).stem().string();
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostileFile, ::testing::ValuesIn(HostileFiles()), CaseName);

TEST(HostileFiles, TheCorpusHoldsEveryFileAndNoOther) {
  std::vector<std::string> expected, found;
  for (const TMalformedFile& f : vxfuzz::MalformedFiles()) expected.push_back(f.name + ".glsm");
  for (const auto& entry : std::filesystem::directory_iterator(kCorpus + "/malformed"))
    found.push_back(entry.path().filename().string());
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);
  EXPECT_GE(expected.size(), 50u);
}

TEST(HostileFiles, EveryFindingIsInTheTable) {
  std::vector<std::string> listed, found;
  for (const THostileFile& f : kFindingsTable)
    if (!f.path.empty()) listed.push_back(f.path);
  if (std::filesystem::exists(kFindings))
    for (const auto& entry : std::filesystem::directory_iterator(kFindings))
      found.push_back(entry.path().filename().string());
  std::sort(listed.begin(), listed.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, listed);
}

TEST(SeedFiles, LoadAndWork) {
  for (const auto& seed : vxfuzz::SeedFiles()) {
    SCOPED_TRACE(seed.name);
    EXPECT_EQ(ReadFile(kCorpus + "/seeds/" + seed.name + ".glsm"), seed.bytes);
    try {
      EXPECT_EQ(vxfuzz::LoadAndUse(seed.bytes), "");
    } catch (const std::exception& e) {
      ADD_FAILURE() << "refused: " << e.what();
    }
  }
}

}  // namespace
