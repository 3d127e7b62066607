#pragma once

#include "engine/core/Behaviour.h"

// The quit confirmation, opened by the back key (GameController activates its object). Cancel
// closes it and the run goes on untouched; OK ends the app through NativeUtil::FinishApp (on a
// desktop the plug-in ends the main loop, so the normal shutdown saves everything). Main thread.
class QuitPanelManager final : public Behaviour {
public:
    void OnEnable() override;
    void ClickCancelBtn();
    void ClickOKBtn();
};
