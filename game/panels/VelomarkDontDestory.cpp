/*
 * Asks the engine to keep this object when scenes change.
 */
#include "game/panels/VelomarkDontDestory.h"

#include "engine/core/Object.h"

void VelomarkDontDestory::Start() { Object::DontDestroyOnLoad(gameObject()); }
