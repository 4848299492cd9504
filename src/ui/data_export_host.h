#pragma once
// What the data-out commands need of the window, so that they reach it
// without knowing it: what it shows now, the shown picture, the status line.

#include <QString>
#include <vector>

#include "core/decode/batch_run.h"
#include "images/image_render.h"

class QWidget;

namespace norvala {

class DecoderCore;

// Where the rows the window shows come from.
struct ShownData {
  enum class Kind {
    Nothing,      // no batch yet
    Logs,         // File > Open, the command line or a drop: the logs again
    Recording,    // a live session: its recording (or followed log) from where it began
    KeptRecords,  // a live session with nothing recorded: the records in memory
  };
  Kind kind = Kind::Nothing;
  std::vector<BatchSource> sources;  // Logs and Recording
  QString description;               // what the progress dialog says it reads
};

class DataExportHost {
 public:
  virtual ~DataExportHost() = default;
  virtual QWidget* HostWidget() = 0;
  virtual const DecoderCore& ShownCore() const = 0;
  virtual ShownData WhatIsShown() const = 0;
  // Shows every frame a live session has received so far, so that what is
  // read again is what the window shows.
  virtual void ShowAllReceived() = 0;
  // A batch is being decoded: the commands wait for it.
  virtual bool Busy() const = 0;
  virtual int ShownSlot() const = 0;
  virtual RenderGains ShownGains() const = 0;
  // The picture view whose context menu offers "Save picture...".
  virtual QWidget* PictureView() = 0;
  virtual void SetStatus(const QString& text) = 0;
};

}  // namespace norvala
