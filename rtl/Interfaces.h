// Interface identifiers and the base interface. Objects of this system are
// never kept alive by interface references: reference counting operations
// only return fixed values.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vx {

struct TGUID {
  uint32_t d1;
  uint16_t d2;
  uint16_t d3;
  std::array<uint8_t, 8> d4;
  friend bool operator==(const TGUID&, const TGUID&) = default;
};

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

// {00000000-0000-0000-C000-000000000046}
inline constexpr TGUID IID_IInterface{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IInterface {
public:
  virtual HRESULT QueryInterface(const TGUID& iid, void** reference) = 0;
  virtual int32_t AddRef() = 0;
  virtual int32_t Release() = 0;

protected:
  ~IInterface() = default;
};

}  // namespace vx
