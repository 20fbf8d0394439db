// The interface kinds, one line each, by kind number. KIND(Name) stands for the kind's row,
// Name##KindRow() from its folder's core library, and its windows, Name##WindowsRow() from its
// folder's windows library: the run reads the rows (KindRows), the windows the kinds' windows
// (KindWindowsUnit), both from this one list. The build links every kind's folder without
// naming it, so a kind is added here and nowhere else in the run.
#pragma once

#define DOORLOCK_KINDS(KIND) \
  KIND(Doorlock)             \
  KIND(Police)               \
  KIND(Member)               \
  KIND(Hand)
