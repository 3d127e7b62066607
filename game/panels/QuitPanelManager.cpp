/*
 * Reports what the player does on the quit panel, then hides it or ends the app.
 */
#include "game/panels/QuitPanelManager.h"

#include "adsdk/cloud/FireAnalytic.h"
#include "adsdk/utils/NativeUtil.h"
#include "engine/core/GameObject.h"

using VelomarkAds::FireAnalytic;

void QuitPanelManager::OnEnable() { FireAnalytic::Instance().LogEventForApp("退出界面", "进入", ""); }

void QuitPanelManager::ClickCancelBtn() {
    FireAnalytic::Instance().LogEventForApp("退出界面", "点击", "cancel");
    gameObject()->SetActive(false);
}

void QuitPanelManager::ClickOKBtn() {
    // Logged first, because FinishApp ends the app.
    FireAnalytic::Instance().LogEventForApp("退出界面", "点击", "ok");
    VelomarkAds::NativeUtil::FinishApp();
}
