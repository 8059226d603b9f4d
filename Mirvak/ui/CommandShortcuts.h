#pragma once

#include <QKeyCombination>
#include <QKeySequence>

#include <string>

namespace mirvak {

// The application's keyboard shortcuts that more than one place names: the
// menus bind them and the command palette shows them, so both read them
// here and can never disagree.
namespace CommandShortcuts {

inline constexpr QKeyCombination newRecording = Qt::CTRL | Qt::Key_N;
inline constexpr QKeyCombination startRecording = Qt::CTRL | Qt::SHIFT | Qt::Key_R;
inline constexpr QKeyCombination stopRecording = Qt::CTRL | Qt::ALT | Qt::Key_R;
inline constexpr QKeyCombination settings = Qt::CTRL | Qt::Key_Comma;
inline constexpr QKeyCombination toggleTranscript = Qt::CTRL | Qt::SHIFT | Qt::Key_T;
inline constexpr QKeyCombination backToArchive = Qt::CTRL | Qt::Key_BracketLeft;
inline constexpr QKeyCombination quickOpen = Qt::CTRL | Qt::Key_K;
inline constexpr QKeyCombination dashboard = Qt::CTRL | Qt::ALT | Qt::Key_1;
inline constexpr QKeyCombination meetings = Qt::CTRL | Qt::ALT | Qt::Key_3;
inline constexpr QKeyCombination trash = Qt::CTRL | Qt::ALT | Qt::Key_5;
inline constexpr QKeyCombination collections = Qt::CTRL | Qt::ALT | Qt::Key_6;

// The key text the menus show on this desktop ("Ctrl+Shift+R").
inline std::string text(QKeyCombination key) {
    return QKeySequence(key).toString(QKeySequence::NativeText).toStdString();
}

} // namespace CommandShortcuts

} // namespace mirvak
