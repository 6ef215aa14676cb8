#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "tile/tile_file.h"

class QProgressDialog;
class QWidget;

namespace tilomat {

// A tile file's progress as the user sees it: nothing for a short save; once a save has gone on
// for longer than the delay, a modal box with a bar and a button to stop it, which makes the
// write throw ECANCELED and so leave no file. Used on the GUI thread, as write_tile_file's
// progress.
class SaveProgressBox {
  public:
    static constexpr std::chrono::milliseconds kDelay{1000};

    explicit SaveProgressBox(QWidget* owner, std::chrono::milliseconds delay = kDelay);
    ~SaveProgressBox();
    SaveProgressBox(const SaveProgressBox&) = delete;
    SaveProgressBox& operator=(const SaveProgressBox&) = delete;

    void operator()(double done);
    SaveProgress progress() {
        return [this](double done) { (*this)(done); };
    }

  private:
    QWidget* owner_;
    const std::chrono::steady_clock::time_point shown_after_;
    std::unique_ptr<QProgressDialog> box_;
};

// Writes the tile under file_name with such a box over owner; a save the user stopped is no error.
void save_with_progress(QWidget* owner, const std::string& file_name, Image& tile,
                        std::chrono::milliseconds delay = SaveProgressBox::kDelay);
// The same for any writing that tells its progress.
void save_with_progress(QWidget* owner, const std::function<void(const SaveProgress&)>& write,
                        std::chrono::milliseconds delay = SaveProgressBox::kDelay);

}  // namespace tilomat
