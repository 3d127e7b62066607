/*
 * Reports each opening and closing of the no-connection panel, and restarts the level on closing.
 */
#include "game/panels/PageNoNetWork.h"

#include "adsdk/cloud/FireAnalytic.h"
#include "engine/core/GameObject.h"
#include "game/flow/GameController.h"

using VelomarkAds::FireAnalytic;

void PageNoNetWork::OnEnable() { FireAnalytic::Instance().LogEventForApp("无网界面", "弹出", "无网络链接弹窗"); }

void PageNoNetWork::close() {
    FireAnalytic::Instance().LogEventForApp("无网界面", "关闭", "无网络链接弹窗");
    gameObject()->SetActive(false);
    // Without a live GameController the button just hides the panel.
    if (GameController::instance) GameController::instance->ReloadGame();
}
