// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - a window for the store's tests: previews, a chosen file and
// the two modes, with nothing drawn.
#pragma once

#include "platform/vcl/graphics/Picture.h"
#include "store/LogoStore.h"
#include "store/LogoView.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace store::tests {

class FakeView : public LogoView {
public:
    explicit FakeView(LogoStore*& store)
        : m_store(store)
    {
    }
    vcl::TPicture& Preview(Slot slot) override { return previews[static_cast<std::size_t>(slot)]; }
    std::string ChosenFileName() override { return chosen_file; }
    void ShowChooser() override { choosing = true; }
    void HideChooser() override
    {
        choosing = false;
        m_store->State().ClearChangeFlags();
    }
    NotALogoAnswer AskAboutNotALogo(std::vector<std::string> const& paragraphs) override
    {
        questions.push_back(paragraphs);
        if (while_asked)
            while_asked();
        return answer;
    }
    NotALogoAnswer AskAboutPicture(std::vector<std::string> const& paragraphs) override
    {
        picture_questions.push_back(paragraphs);
        return answer;
    }

    std::array<vcl::TPicture, 3> previews;
    std::string chosen_file;
    bool choosing = false;
    // The questions asked, and the answer each gets: most of the store's
    // tests write what they choose as it is.
    std::vector<std::vector<std::string>> questions;
    std::vector<std::vector<std::string>> picture_questions;
    NotALogoAnswer answer = NotALogoAnswer::WriteAsItIs;
    // What happens while the question of a bitmap that is not a logo is
    // open, as another program changing the chosen file.
    std::function<void()> while_asked;

private:
    LogoStore*& m_store;
};

// A store with a window of its own, as a new run of the program has.
struct FreshRun {
    FreshRun() { pointer = &logo_store; }
    FreshRun(FreshRun const&) = delete;
    FreshRun& operator=(FreshRun const&) = delete;

    LogoStore* pointer = nullptr;
    FakeView view { pointer };
    LogoStore logo_store { view };
};

}
