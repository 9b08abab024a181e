#pragma once

#include <QByteArray>
#include <QTemporaryFile>
#include <memory>

namespace qvr::station {

// The sound of a fixture's alarm: a short tone played by the system's sound
// player (PipeWire's, PulseAudio's or ALSA's), as a line PC often has no
// bell; the bell where there is no player.
class AlarmSound {
 public:
  void Play();
  // How often the alarm asked for its sound.
  int Asked() const { return asked_; }

 private:
  QString WaveFile();

  int asked_ = 0;
  std::unique_ptr<QTemporaryFile> wave_;  // written on the first alarm
};

// Three short beeps as a WAV file: 16-bit mono PCM.
QByteArray AlarmWave();

}  // namespace qvr::station
