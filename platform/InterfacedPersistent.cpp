/*
 * Both platform bases answer QueryInterface through one shared helper. Only IID_IInterface is
 * answered, with the object's IInterface part; any other identifier clears the reference and
 * returns E_NOINTERFACE.
 */
#include "platform/InterfacedPersistent.h"

namespace vx {

VX_DEFINE_CLASS(TGLInterfacedPersistent, TPersistent)
VX_DEFINE_CLASS(TGLInterfacedCollectionItem, TCollectionItem)

namespace {
HRESULT QueryBaseInterface(IInterface* self, const TGUID& iid, void** reference) {
  if (iid == IID_IInterface) {
    *reference = self;
    return S_OK;
  }
  *reference = nullptr;
  return E_NOINTERFACE;
}
}  // namespace

HRESULT TGLInterfacedPersistent::QueryInterface(const TGUID& iid, void** reference) {
  return QueryBaseInterface(this, iid, reference);
}

HRESULT TGLInterfacedCollectionItem::QueryInterface(const TGUID& iid, void** reference) {
  return QueryBaseInterface(this, iid, reference);
}

}  // namespace vx
