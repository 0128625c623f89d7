#include "platform/DataFile.h"

namespace vx {

VX_DEFINE_CLASS(TDataFile, TGLInterfacedPersistent)

void TDataFile::LoadFromStream(TStream&) {}
void TDataFile::SaveToStream(TStream&) {}

}  // namespace vx
