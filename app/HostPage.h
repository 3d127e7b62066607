#pragma once

// The page around the game in the browser build: once per frame the page's script gets
// `Module.sinkholeState` = {scene, level, levelsCompleted, adClose: [x, y, w, h] in canvas
// pixels from the top-left, or null}, which the browser test and the page read. Nothing on the
// desktop. Call once at start-up, after the engine is set up.
void WireHostPage();
