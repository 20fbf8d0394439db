// The Test actions of the interface kinds, as their windows supply them.
#pragma once

// Sets the Test action of every kind's row: the door-lock, hand-tag and member-card test
// windows, and the police guest's message box.
void InstallKindTestActions();
