// The audio output of PlaySound, in a module of its own: Qt Multimedia and the sound libraries
// under it are many, and every program of the suite would load and relocate them at its start,
// though few sessions ever play a sound. The layer loads this module on the first PlaySound or
// SoundDeviceAvailable (platform/src/gui/sound.cpp), through these functions only.
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace {
QSoundEffect* gPlayer = nullptr;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) int OrvantisSoundOutputs() {
  return QMediaDevices::audioOutputs().isEmpty() ? 0 : 1;
}

// Plays the file at that absolute path; what is playing is stopped first when stopFirst is set.
__attribute__((visibility("default"))) void OrvantisPlaySound(const char* absolutePath, int stopFirst) {
  if (gPlayer && gPlayer->isPlaying() && stopFirst) gPlayer->stop();
  if (!gPlayer) gPlayer = new QSoundEffect;
  gPlayer->setSource(QUrl::fromLocalFile(QString::fromLocal8Bit(absolutePath)));
  gPlayer->play();
}

__attribute__((visibility("default"))) void OrvantisStopSound() {
  if (gPlayer) gPlayer->stop();
}

}  // extern "C"
