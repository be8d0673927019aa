#include "tone_sweep_app.h"

// The one application object; WinMain runs its InitInstance.
ToneSweepApp theApp;
