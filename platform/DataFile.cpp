/*
 * Gives the data-file base empty load and save bodies, so the base neither reads nor writes.
 */
#include "platform/DataFile.h"

namespace vx {

VX_DEFINE_CLASS(TDataFile, TPersistent)

void TDataFile::LoadFromStream(TStream&) {}
void TDataFile::SaveToStream(TStream&) {}

}  // namespace vx
