#pragma once
// The window's fonts and pictures.

#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QPixmap>

namespace quill::window {

// "宋体" 9 points. Where SimSun is missing, the Song-style CJK faces of the
// system stand in, so the window keeps its look on any desktop.
QFont SongFont(bool bold);

// The window icon, 32 × 32.
QIcon WindowIcon();
QPixmap WindowIconPixmap();

// The logo, 246 × 76: the picture the Windows window shows too.
QPixmap LogoPixmap();

// The cursor of the link and the logo, 32 × 32, pointing with its tip.
QCursor LinkCursor();

}  // namespace quill::window
