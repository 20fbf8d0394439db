// The pictures of the password dialogs, a resource of this folder's windows.
#pragma once

// Makes the pictures under ":/admin/" available; harmless when called again.
void LoadAdminPictures();
