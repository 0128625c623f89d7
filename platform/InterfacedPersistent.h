// Persistent bases of the 3D platform that offer the base interface without
// counting references: objects derived from them are owned by their owners,
// never kept alive by interface references.
#pragma once

#include "rtl/Classes.h"
#include "rtl/Collections.h"
#include "rtl/Interfaces.h"

namespace vx {

class TGLInterfacedPersistent : public TPersistent, public IInterface {
  VX_CLASS(TGLInterfacedPersistent)
public:
  HRESULT QueryInterface(const TGUID& iid, void** reference) override;
  int32_t AddRef() override { return -1; }
  int32_t Release() override { return -1; }
};

class TGLInterfacedCollectionItem : public TCollectionItem, public IInterface {
  VX_CLASS(TGLInterfacedCollectionItem)
public:
  using TCollectionItem::TCollectionItem;
  HRESULT QueryInterface(const TGUID& iid, void** reference) override;
  int32_t AddRef() override { return -1; }
  int32_t Release() override { return -1; }
};

}  // namespace vx
