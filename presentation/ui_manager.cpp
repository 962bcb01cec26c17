/*
 * Drives the game's panels, labels, hints and money animation, and the tutorial hand. UIManager
 * reads the level's state through Facts, which can be null, and asks for a reload by raising
 * onReloadRequested. A win runs from OpenLevelSuccessPanel, which keeps the income, through
 * LevelSuccessPhase to the image and counting coroutines; the reload follows once the count has
 * ended. The win and lose panels open by scaling up to 1 after a delay. Hand follows the mouse or,
 * while nothing is pressed, acts out a gesture.
 */
#include "presentation/ui_manager.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/services/haptics.h"
#include "engine/tween/tween.h"

namespace presentation {

using engine::Vector3;

// Replaces the first "{0}" alone: "{0} Moves Left" with 5 gives "5 Moves Left". A format without
// the mark comes back unchanged.
std::string FormatNumber(const std::string& format, int value) {
    std::string out = format;
    auto at = out.find("{0}");
    if (at != std::string::npos) out.replace(at, 3, std::to_string(value));
    return out;
}

namespace {
void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}
void SoftImpact() { engine::Haptics::PlayPreset(engine::HapticPreset::SoftImpact); }
}  // namespace

// ---- texts and panels --------------------------------------------------------------------

void UIManager::SetFacts(const ScreenFacts* facts, const engine::Object* owner) {
    _facts = facts;
    _factsOwner = owner;
}

// The facts count only while _factsOwner still tests true, so callers ask again at each use
// instead of keeping the pointer, and handle null.
const ScreenFacts* UIManager::Facts() const { return _factsOwner ? _facts : nullptr; }

void UIManager::Initialize() {
    const ScreenFacts* f = Facts();
    if (!f) return;
    const bool boss = f->IsBossLevel();
    for (auto& t : levelTexts)
        if (t) t->SetText(f->Title());
    for (auto& t : moneyCountTexts)
        if (t) t->SetText(std::to_string(f->MoneyCount()));
    for (auto& t : gainedMoneyCountTexts)
        if (t) t->SetText(std::to_string(f->Income()));
    int bossIncome = 0;
    if (bossLevelGainText && f->BossLevelIncome(bossIncome)) bossLevelGainText->SetText(std::to_string(bossIncome));
    if (boss) SetActive(closeBossLevelButton, true);

    // At most one hint is switched on per call, in order of priority: the play hint, then the
    // second phase outside boss levels, then the level's own text. A boss level with the second
    // phase still unseen falls through to its own text.
    if (!f->TutorialPlayShown()) {
        SetActive(tutorialPanel, true);
        SetActive(tutorialPlay, true);
    } else if (!f->TutorialPlayShownPhaseTwo() && !boss) {
        SetActive(tutorialPlay, false);
        SetActive(tutorialPlayPhaseTwo, true);
    } else if (const std::string hint = f->LevelHint(); !hint.empty() && tutorialLevelHint) {
        // The level's hint, once no other hint is due.
        if (auto* text = tutorialLevelHint->GetComponentInChildren<engine::Text>(true)) text->SetText(hint);
        SetActive(tutorialPanel, true);
        SetActive(tutorialLevelHint, true);
    }
}

void UIManager::UpdateMoveCountText() {
    const ScreenFacts* f = Facts();
    if (!f || !moveCountText) return;
    // The label is hidden here and not shown again by this method; its text is still kept up to
    // date.
    if (!f->CountsMoves()) moveCountText->gameObject()->SetActive(false);
    moveCountText->SetText(FormatNumber("{0} Moves Left", f->LeftMoveCount()));
    // The move that empties the board is counted after the pass: the result follows it.
    if (f->LevelIsPassed()) ShowResult();
}

void UIManager::ShowResult() {
    const ScreenFacts* f = Facts();
    int made = 0, fewest = -1;
    // Result fills both numbers and returns false when there is nothing to report; the line is
    // then emptied and the stars stay as they are.
    if (!f || !f->Result(made, fewest)) {
        if (resultText) resultText->SetText("");
        return;
    }
    std::string text = "Cleared in " + std::to_string(made);
    // fewest starts at -1, so the second half appears only for a known positive best: 7 moves
    // against 5 gives "Cleared in 7 — best possible 5".
    if (fewest > 0) text += " \u2014 best possible " + std::to_string(fewest);
    if (resultText) resultText->SetText(text);
    ShowStars();
}

void UIManager::ShowStars() {
    const ScreenFacts* f = Facts();
    int earned = 0, best = 0;
    if (!f || !f->Stars(earned, best)) return;
    // Stars fill from the first image: with 2 earned, images 0 and 1 are on and later ones off.
    for (std::size_t i = 0; i < starImages.size(); ++i) SetActive(starImages[i], static_cast<int>(i) < earned);
    if (bestStarsText) {
        // The older best is mentioned only when it beats this clear: 1 earned with a best of 2
        // gives "Your best: 2 stars", while equal counts leave the line empty.
        bestStarsText->SetText(best > earned ? FormatNumber(best == 1 ? "Your best: {0} star" : "Your best: {0} stars", best) : "");
    }
    if (shareText) {
        // Shown on two lines, broken after the day ("Knockblock daily 2027-01-03:").
        std::string share = f->ShareText();
        if (const auto at = share.find(": "); at != std::string::npos) share.replace(at, 2, ":\n");
        shareText->SetText(share);
        shareText->gameObject()->SetActive(!share.empty());
    }
    // A clear in the fewest moves: the banner pops in once the panel stands (1.5 s), and the
    // stars bounce one after another.
    if (earned == 3 && perfectBanner && !perfectBanner->activeSelf()) {
        // Being active marks the celebration as started. ShowResult is called both from the move
        // count and from the success panel, and without this mark a second call would shrink the
        // stars to zero and start over.
        perfectBanner->SetActive(true);
        perfectBanner->transform()->SetLocalScale(Vector3::zero());
        engine::Tweens::Scale(perfectBanner->transform(), Vector3::one(), 0.4f).SetEase(engine::Ease::OutBack).SetDelay(1.5f);
        for (std::size_t i = 0; i < starImages.size(); ++i)
            if (engine::GameObject* star = starImages[i].get()) {
                // Set to zero at once because the tween waits: the first stars start at 1.5, 1.65
                // and 1.8 s, the win panel having opened from 1.0 to 1.5 s.
                star->transform()->SetLocalScale(Vector3::zero());
                engine::Tweens::Scale(star->transform(), Vector3::one(), 0.3f)
                    .SetEase(engine::Ease::OutBack)
                    .SetDelay(1.5f + 0.15f * static_cast<float>(i));
            }
    }
}

void UIManager::OpenAskForBossLevelPanel() { SetActive(askForBossPanel, true); }

void UIManager::CloseAskForBossLevelPanel() {
    SoftImpact();
    SetActive(askForBossPanel, false);
    const ScreenFacts* f = Facts();
    // The boss hint waits for this panel to close, and is skipped once its flag is stored.
    if (f && f->IsBossLevel() && !f->TutorialBossLevelShown()) {
        SetActive(tutorialPanel, true);
        SetActive(tutorialBossLevel, true);
    }
}

// Stores nothing itself: TutorialProgress sets the flag that keeps a hint from coming back after
// it has called this.
void UIManager::ProgressTutorial() {
    SoftImpact();
    SetActive(tutorialPanel, false);
    SetActive(tutorialLevelHint, false);
}

void UIManager::OnRestart() {
    SoftImpact();
    // The event carries whether the level to reload is a boss level; without facts that is unknown
    // and no reload is asked for.
    if (const ScreenFacts* f = Facts()) onReloadRequested.Invoke(f->IsBossLevel());
}

void UIManager::OpenLevelSuccessPanel(int amount) {
    // Kept for MoneyCountUp, which works out the old total from it.
    income = amount;
    ShowResult();
    if (winPanel) engine::Tweens::Scale(winPanel->transform(), Vector3::one(), 0.5f).SetEase(engine::Ease::OutBack).SetDelay(1.0f);
    SetActive(closeBossLevelButton, false);
}

void UIManager::OpenDeadEndPanel(const std::string& reason) {
    if (loseTitleText) loseTitleText->SetText("No Way Out");
    if (loseReasonText) {
        loseReasonText->SetText(reason);
        loseReasonText->gameObject()->SetActive(true);
    }
    if (losePanel)
        if (auto* r = losePanel->GetComponent<engine::RectTransform>()) {
            // The resting place is saved once per opening. A second dead end before the panel
            // closes would otherwise save the moved place as the resting one. Just anchorMin is
            // kept and later written to both anchors, so the panel has to be anchored to a single
            // point.
            if (!_losePlaceKept) {
                _loseAnchor = r->anchorMin;
                _losePosition = r->anchoredPosition();
                _losePlaceKept = true;
            }
            r->anchorMin = r->anchorMax = {0.5f, 0};
            r->SetAnchoredPosition({0, deadEndPanelHeight});
        }
    OpenLevelFailedPanel();
}

void UIManager::CloseLevelFailedPanel() {
    if (losePanel) {
        // The opening tween may still be in its 1 s delay; left alive, it would scale the panel up
        // again after it was closed.
        engine::Tweens::Kill(losePanel->transform());
        losePanel->transform()->SetLocalScale(Vector3::zero());
        if (auto* r = losePanel->GetComponent<engine::RectTransform>(); r && _losePlaceKept) {
            r->anchorMin = r->anchorMax = _loseAnchor;
            r->SetAnchoredPosition(_losePosition);
            _losePlaceKept = false;
        }
    }
    // OpenLevelFailedPanel sets no title or reason, so both go back here to what a plain failure
    // shows.
    if (loseTitleText) loseTitleText->SetText("Out of Moves");
    if (loseReasonText) loseReasonText->gameObject()->SetActive(false);
    if (const ScreenFacts* f = Facts(); f && f->IsBossLevel()) SetActive(closeBossLevelButton, true);
}

void UIManager::OpenLevelFailedPanel() {
    if (blocksLeftText) {
        // Without a blocksLeft callback the count reads 0. Only 1 takes the singular: "1 Block
        // Left", "0 Blocks Left".
        const int n = blocksLeft ? blocksLeft() : 0;
        blocksLeftText->SetText(FormatNumber(n == 1 ? "{0} Block Left" : "{0} Blocks Left", n));
    }
    if (losePanel) engine::Tweens::Scale(losePanel->transform(), Vector3::one(), 0.5f).SetEase(engine::Ease::OutBack).SetDelay(1.0f);
    SetActive(closeBossLevelButton, false);
}

// ---- money count-up ----------------------------------------------------------------------

void UIManager::LevelSuccessPhase() {
    // A second tap would start another count-up and with it another reload.
    if (isLevelSuccesTapped) return;
    SoftImpact();
    StartCoroutine(MoneyCountUp());
    isLevelSuccesTapped = true;
}

engine::Routine UIManager::MoneyCountUp() {
    // The pass stored the new total already (with the next level); the count-up only shows
    // the way there from the total the labels showed.
    const ScreenFacts* f = Facts();
    const int newTotal = f ? f->MoneyCount() : income;
    // With a stored total of 120 and an income of 20 the labels count from 100. Without facts the
    // new total is the income itself, so the count starts at 0.
    const int oldTotal = newTotal - income;
    const Vector3 rememberedScale = MoneyBoxScale();
    StartCoroutine(MoneyImages());
    co_await engine::WaitForSeconds{0.25f};
    StartCoroutine(CountMoney(oldTotal, newTotal, rememberedScale, true));
}

// Same count and pulse as after a win, but with no reload at the end.
void UIManager::ShowMoneyChange(int from, int to) { StartCoroutine(CountMoney(from, to, MoneyBoxScale(), false)); }

Vector3 UIManager::MoneyBoxScale() const {
    // During a pulse the box is swollen, so its current scale is no resting scale. Read at 1.25,
    // it would make the next pulse grow to 1.5625 and settle at 1.25; the base saved by the
    // running pulse prevents that drift.
    if (pulses_ > 0) return pulseBase_;
    return moneyCountContainer ? moneyCountContainer->localScale() : Vector3::one();
}

engine::Routine UIManager::CountMoney(int from, int to, Vector3 rememberedScale, bool reload) {
    // A counter rather than a flag, since two counts can overlap and the base has to hold until
    // the last one has settled.
    ++pulses_;
    pulseBase_ = rememberedScale;
    if (moneyCountContainer) engine::Tweens::Scale(moneyCountContainer.get(), rememberedScale * 1.25f, 0.05f);
    // The tween owns its counter, so it stays valid even if this routine is dropped first.
    auto shown = std::make_shared<int>(from);
    // The count runs on the first label alone; an empty list leaves an empty Ref, and the
    // animation then plays without text.
    engine::Ref<engine::Text> label = moneyCountTexts.empty() ? engine::Ref<engine::Text>() : moneyCountTexts.front();
    engine::Tween count = engine::Tweens::To([shown] { return *shown; },
                                             [shown, label](int v) {
                                                 *shown = v;
                                                 if (label) label->SetText(std::to_string(v));
                                             },
                                             to, 0.625f);
    // Ties the tween to this manager, so it does not go on counting after the manager is
    // destroyed.
    count.SetLink(this);
    co_await engine::WaitForTween{count};

    // Tested again because the container may have been destroyed during the wait.
    if (moneyCountContainer) {
        engine::Tween back = engine::Tweens::Scale(moneyCountContainer.get(), rememberedScale, 0.1f);
        co_await engine::WaitForTween{back};
    }
    // Lowered only after the shrink has finished; earlier, MoneyBoxScale could read a scale that
    // is still moving.
    --pulses_;
    // Last on purpose, so the reload does not cut the count short; false asks for an ordinary
    // level.
    if (reload) onReloadRequested.Invoke(false);
}

engine::Routine UIManager::MoneyImages() {
    for (std::size_t i = 0; i < moneyImages.size(); ++i) {
        if (MoneyImage* m = moneyImages[i].get()) StartCoroutine(m->Animate(this));
        // Staggers the images: image i starts about i * 0.05 s after the first, and a missing
        // image still uses up its turn.
        co_await engine::WaitForSeconds{0.05f};
    }
}

engine::Routine MoneyImage::Animate(engine::Ref<UIManager> host) {
    // The routine runs on the UIManager, so it outlives this image if the image is destroyed
    // while it waits: the image is read through a Ref and the routine ends once it is missing.
    engine::Ref<engine::Transform> t(transform());
    engine::Tweens::Scale(t.get(), Vector3::one(), 0.125f).SetEase(engine::Ease::OutBack);
    co_await engine::WaitForSeconds{0.3f};
    if (!t) co_return;
    const UIManager* ui = host.get();
    // With no target the image moves to where it already is, so it stays in place until it is
    // hidden.
    Vector3 to = ui && ui->moneyImageTransform ? ui->moneyImageTransform->position() : t->position();
    engine::Tweens::Move(t.get(), to, 0.125f);
    co_await engine::WaitForSeconds{0.1f};
    if (t) t->SetLocalScale(Vector3::zero());
}

// ---- Hand --------------------------------------------------------------------------------

void Hand::Start() {
    if (auto* c = engine::Objects::FindObjectOfType<engine::Canvas>()) {
        _canvas = c;
        scale = c->transform()->localScale().x;
    }
}

// A negative _shownFor means no showing is under way, so the next free frame starts the gesture
// from its beginning.
void Hand::OnEnable() { _shownFor = -1; }

void Hand::Update() {
    // A window resized since the start has a canvas of another scale.
    if (_canvas) scale = _canvas->transform()->localScale().x;
    Vector3 p = engine::Input::mousePosition();
    const bool held = engine::Input::GetMouseButton(0);
    engine::Vector2 at{p.x, p.y};
    bool pressing = held;
    float alpha = 1;
    if (held || !gesture) {
        // A press breaks off the showing; after the release it begins anew rather than in the
        // middle.
        _shownFor = -1;
    } else {
        if (_shownFor < 0 || _shownFor >= kAppear + kMove + kFade + kWait) {
            _shownFor = 0;
            // Asked once per cycle, so the end points suit the current view. They share the mouse
            // position's path below, so gesture has to give them in screen pixels.
            _showing = gesture(_from, _to);
        }
        if (!_showing) {
            // The clock below still runs, so gesture is asked again after a whole cycle and not in
            // each frame.
            alpha = 0;  // nothing to show from this view: hidden until the next showing
        } else {
            const float t = _shownFor;
            if (t < kAppear) {
                at = _from;
                pressing = true;
                alpha = t / kAppear;
            } else if (t < kAppear + kMove) {
                const float u = (t - kAppear) / kMove;
                // Eases in and out: a quarter of the time (u = 0.25) covers 0.0625 * 2.5, about
                // 0.16 of the way, and u = 0.5 exactly half.
                at = _from + (_to - _from) * (u * u * (3 - 2 * u));
                pressing = true;
            } else {
                at = _to;
                // The fade reaches zero after kFade; the clamp keeps alpha from going negative
                // during the kWait that follows. pressing is false here, so the hand shows as
                // released.
                alpha = std::max(0.0f, 1 - (t - kAppear - kMove) / kFade);
            }
        }
        _shownFor += engine::Time::deltaTime();
    }
    if (auto* r = GetComponent<engine::RectTransform>()) {
        // Screen pixels become canvas units: at scale 0.5, x = 540 lands at 1080. A scale of 0
        // counts as 1 to avoid dividing by zero.
        float s = scale != 0 ? scale : 1;
        r->SetAnchoredPosition({at.x / s, at.y / s});
        r->Layout();
    }
    for (int i = 0; i < 2; ++i) {
        engine::Image* img = handSpriteRenderers[static_cast<std::size_t>(i)].get();
        if (!img) continue;
        // Image 0 is the pressing hand and image 1 the released one, so one of the two is active
        // at a time.
        img->gameObject()->SetActive(pressing == (i == 0));
        img->color.a = alpha;
    }
}

}  // namespace presentation
