#include "host/InterfaceGlobals.h"

#include "settings/SysOptionUnit.h"

int32_t InterfaceKind = 0;

const TKindInfo* KindInfo(int32_t kind) {
  static const TKindInfo kinds[] = {
      {"VorsaTavik门锁接口", "门锁接口监听服务器已经启动..."},
      {"VorsaTavik公安接口", "公安接口监听服务器已经启动..."},
      {"VorsaTavik会员卡接口", "会员卡接口监听服务器已经启动..."},
      {"VorsaTavik手牌接口", "手牌接口监听服务器已经启动..."},
  };
  return kind >= 1 && kind <= 4 ? &kinds[kind - 1] : nullptr;
}

int KindPort(int32_t kind) {
  const TSysOption& o = CurrentSysOption();
  switch (kind) {
    case 1:
      return o.DoorlockPortNo;
    case 2:
      return o.PolicePortNo;
    case 3:
      return o.MemberPortNo;
    case 4:
      return o.HandPortNo;
  }
  return 0;
}
