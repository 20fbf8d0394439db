// The pictures of the main window and the About box, a resource of this folder's windows.
#pragma once

// Makes the pictures under ":/windows/" available; harmless when called again.
void LoadWindowPictures();
