#include "platform/mmsystem.h"

#include <cstdio>

#ifdef ORVANTIS_HAVE_MULTIMEDIA
#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#endif

namespace {
#ifdef ORVANTIS_HAVE_MULTIMEDIA
QSoundEffect* gPlayer = nullptr;
#endif
}  // namespace

BOOL SoundDeviceAvailable() {
#ifdef ORVANTIS_HAVE_MULTIMEDIA
  return QMediaDevices::audioOutputs().isEmpty() ? FALSE : TRUE;
#else
  return FALSE;
#endif
}

BOOL PlaySound(LPCSTR sound, HINSTANCE, DWORD flags) {
#ifdef ORVANTIS_HAVE_MULTIMEDIA
  if (!sound) {
    if (gPlayer) gPlayer->stop();
    return TRUE;
  }
  if (!(flags & SND_FILENAME) || !QFileInfo(QString::fromLocal8Bit(sound)).isFile()) return FALSE;
  if (!SoundDeviceAvailable()) return FALSE;
  if (gPlayer && gPlayer->isPlaying() && (flags & SND_NOWAIT)) gPlayer->stop();
  if (!gPlayer) gPlayer = new QSoundEffect;
  gPlayer->setSource(QUrl::fromLocalFile(QFileInfo(QString::fromLocal8Bit(sound)).absoluteFilePath()));
  gPlayer->play();
  return TRUE;
#else
  (void)flags;
  return sound ? FALSE : TRUE;
#endif
}
