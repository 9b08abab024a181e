/*
 * Builds three 880 Hz beeps as an in-memory 16-bit mono WAV and writes it once to a temporary
 * file. Each alarm hands that file to the first sound player found on the PATH that starts.
 * Without a player or a written file, it falls back to QApplication::beep. Each Play is counted
 * first, whatever then sounds.
 */
#include "station/AlarmSound.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <cmath>
#include <numbers>

namespace qvr::station {

namespace {

constexpr int SampleRate = 22050;
constexpr double ToneHz = 880;
constexpr int BeepMs = 160;
constexpr int PauseMs = 90;
constexpr int Beeps = 3;
constexpr double Loudness = 0.6 * 32767;

void Append16(QByteArray& bytes, quint16 value) {
  const quint16 little = qToLittleEndian(value);
  bytes.append(reinterpret_cast<const char*>(&little), 2);
}

void Append32(QByteArray& bytes, quint32 value) {
  const quint32 little = qToLittleEndian(value);
  bytes.append(reinterpret_cast<const char*>(&little), 4);
}

QByteArray Samples() {
  QByteArray samples;
  // At 22050 Hz, a beep is 3528 samples and a pause 1984, so the samples take 3 × (3528 + 1984) ×
  // 2 = 33072 bytes.
  const int beep = SampleRate * BeepMs / 1000;
  const int pause = SampleRate * PauseMs / 1000;
  for (int n = 0; n < Beeps; ++n) {
    for (int i = 0; i < beep; ++i) {
      const double value = Loudness * std::sin(2 * std::numbers::pi * ToneHz * i / SampleRate);
      // The value goes through qint16 so negative samples keep their two's-complement bits.
      Append16(samples, static_cast<quint16>(static_cast<qint16>(value)));
    }
    samples.append(QByteArray(2 * pause, '\0'));
  }
  return samples;
}

}  // namespace

QByteArray AlarmWave() {
  const QByteArray samples = Samples();
  QByteArray wave("RIFF");
  // 36 counts the bytes after this field that come before the samples: "WAVE", the 24-byte fmt
  // chunk and the 8-byte data header.
  Append32(wave, static_cast<quint32>(36 + samples.size()));
  wave.append("WAVEfmt ");
  Append32(wave, 16);
  Append16(wave, 1);  // PCM
  Append16(wave, 1);  // mono
  Append32(wave, SampleRate);
  Append32(wave, SampleRate * 2);
  Append16(wave, 2);
  Append16(wave, 16);
  wave.append("data");
  Append32(wave, static_cast<quint32>(samples.size()));
  return wave + samples;
}

void AlarmSound::Play() {
  ++asked_;
  for (const char* player : {"pw-play", "paplay", "aplay"}) {
    const QString program = QStandardPaths::findExecutable(player);
    // The file is written only once a player has been found.
    const QString wave = program.isEmpty() ? QString() : WaveFile();
    if (!wave.isEmpty() && QProcess::startDetached(program, {wave})) return;
  }
  QApplication::beep();
}

// Empty when it cannot be written: the bell rings instead.
QString AlarmSound::WaveFile() {
  if (!wave_) {
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/qvr-station-alarm-XXXXXX.wav");
    if (!file->open() || file->write(AlarmWave()) < 0 || !file->flush()) return {};
    // The file is kept only after a full write, so a failed attempt is tried again at the next
    // alarm. The open QTemporaryFile keeps the file in place for the detached player.
    wave_ = std::move(file);
  }
  return wave_->fileName();
}

}  // namespace qvr::station
