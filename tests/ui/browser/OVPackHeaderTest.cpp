/*
 * Works the form above the preset list that edits a pack's name, author, description and image and
 * creates new packs. showPack puts the browser on a pack, or on a new one with index -1; edit
 * types into a field and choose hands over an image. The results are then compared in three
 * places: the library in memory (packs), its index file (savedPacks) and the editors (text). The
 * index is written in the background, so whatever reads it first waits until no write is pending.
 */
#include "OVPlatform.h"

#include "support/ComponentImage.h"
#include "support/LibraryPanelFixture.h"

namespace
{
using Folder = OVPresetManager::FolderId;
using Header = OVLibraryPanel::PackHeader;

class PackHeaderTest : public test::LibraryPanelFixture
{
protected:
    void SetUp() override
    {
        LibraryPanelFixture::SetUp();
        test::runOnMessageThread ([&]
                                  {
            // The order counts: the tests address Drums as pack 0 and Keys as pack 1.
            for (const auto* name : { "Drums", "Keys" })
            {
                auto pack = std::make_unique<OVPresetManager::Pack>();
                pack->name = name;
                pack->author = juce::String (name) + " Author";
                pack->description = juce::String (name) + " for every groove";
                // The pack is handed over to the library here, so its fields are filled in before.
                ASSERT_TRUE (presets().addPack (std::move (pack)));
            } });

        // The packs' index goes to disk on the pool; a test that checks what a step writes
        // starts once these writes are done.
        ASSERT_TRUE (test::waitUntil ([&]
                                      { return presets().getPendingIndexWrites() == 0; }));
    }

    Header& header() const { return panel->getPackHeader(); }

    /** Makes the pack of index (-1: a new one) the browser's folder, with the header in place. */
    void showPack (int index)
    {
        test::runOnMessageThread ([&]
                                  {
            presets().setBrowserFolder (Folder::pack, (int16_t) index);
            header().setVisible (true);
            panel->resized(); });
    }

    /** Opens an editor with its button, replaces its text by typing, and ends with key. */
    void edit (juce::Button& button, const juce::String& text, int key = juce::KeyPress::returnKey)
    {
        input->click (button, button.getLocalBounds().getCentre().toFloat());
        // Selects the whole text, so that what is typed next replaces it; without this it would be
        // added to the old text.
        input->key (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        input->type (text);
        input->key (juce::KeyPress (key));
    }

    // Copies the text on the message thread, so the comparison can be made on the test's own
    // thread.
    juce::String text (juce::TextEditor& editor) const
    {
        juce::String result;
        test::runOnMessageThread ([&]
                                  { result = editor.getText(); });
        return result;
    }

    // Asks for the component's own flag, which does not tell whether its parents are visible too.
    bool isVisible (const juce::Component& c) const
    {
        bool visible = false;
        test::runOnMessageThread ([&]
                                  { visible = c.isVisible(); });
        return visible;
    }

    /** The packs as the library keeps them: name, author, description. */
    std::vector<juce::StringArray> packs() const
    {
        // The strings are copied within the call, so the result keeps its values when a later step
        // changes the packs. Their order is the library's, which makes the first index the pack's
        // and the second one the field: 0 name, 1 author, 2 description.
        std::vector<juce::StringArray> result;
        test::runOnMessageThread ([&]
                                  {
            for (const auto& p : presets().getPacks())
                result.push_back ({ p->name, p->author, p->description }); });
        return result;
    }

    /** The packs as the index file has them, once every queued write is done. */
    std::vector<juce::StringArray> savedPacks()
    {
        EXPECT_TRUE (test::waitUntil ([&]
                                      { return presets().getPendingIndexWrites() == 0; }));
        // Loading replaces the packs in memory by those on disk, so packs() then reports what was
        // really saved. Tests call this at their end, since a change that had not been saved would
        // be lost.
        test::runOnMessageThread ([&]
                                  { presets().loadContent(); });
        return packs();
    }

    // There must be at least one popup, since the last one is read without a check; the tests
    // compare popupCount first. The start value is a type that no test here expects.
    OVPopupType lastPopup() const
    {
        auto type = OVPopupType::presetSystemError;
        test::runOnMessageThread ([&]
                                  { type = manager().popupController->getPopups().back()->getType(); });
        return type;
    }

    juce::File writeImage (const juce::String& name, int width, int height) const
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFF6698A), 0.0f, 0.0f, juce::Colour (0xFF5E91DE), (float) width, (float) height, false));
        g.fillAll();
        g.setColour (juce::Colour (0xFF2C2E37));
        // The ellipse is inset by a quarter of the height on each side: in an image of 400 x 200
        // it measures 300 x 100.
        g.fillEllipse (juce::Rectangle<float> ((float) width, (float) height).reduced ((float) height / 4.0f));

        const auto file = folder.getChild (name);
        // A FileOutputStream on an existing file writes behind what is there, so each name should
        // be used once within a test's folder.
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out));
        return file;
    }

    // Enters the header where a choice of image arrives, so tests can try a URL without a dialog.
    void choose (const juce::URL& url)
    {
        test::runOnMessageThread ([&]
                                  { header().imageChosen (url); });
    }

    bool showsImage() const
    {
        bool shows = false;
        test::runOnMessageThread ([&]
                                  { shows = header().getPackImage().getImage().isValid(); });
        return shows;
    }

    /** Which image button shows: add, remove. */
    std::pair<bool, bool> imageButtons() const { return { isVisible (header().getAddImageButton()), isVisible (header().getRemoveImageButton()) }; }

    // In the order of imageButtons, add before remove, so the pairs can be compared directly. One
    // of the two buttons shows at a time: add without an image, remove with one.
    const std::pair<bool, bool> addShown { true, false }, removeShown { false, true };
};
} // namespace

TEST_F (PackHeaderTest, FillsFromThePackOrEmptiesTheFormForANewPack)
{
    showPack (1);
    EXPECT_EQ (text (header().getNameEditor()), "Keys");
    EXPECT_EQ (text (header().getAuthorEditor()), "Keys Author");
    EXPECT_EQ (text (header().getDescriptionEditor()), "Keys for every groove");
    EXPECT_FALSE (showsImage());
    EXPECT_EQ (imageButtons(), addShown);

    for (auto* editor : { &header().getNameEditor(), &header().getAuthorEditor(), &header().getDescriptionEditor() })
        EXPECT_FALSE (isVisible (*editor)) << "editors open only from their buttons";

    // A new pack, after the form was half filled: the user's name is the author, all else empty.
    showPack (-1);
    // The return key commits the text to the form, so it is not just an open editor that the next
    // showPack has to clear.
    edit (header().getDescriptionEditButton(), "Half typed");
    showPack (-1);
    EXPECT_EQ (text (header().getNameEditor()), "");
    EXPECT_EQ (text (header().getAuthorEditor()), OVPlatform::getUserName());
    EXPECT_EQ (text (header().getDescriptionEditor()), "");

    // Other folders leave the form alone.
    test::runOnMessageThread ([&]
                              { presets().setBrowserFolder (Folder::user, -1); });
    EXPECT_EQ (text (header().getAuthorEditor()), OVPlatform::getUserName());
}

TEST_F (PackHeaderTest, RenamesTrimmedAndRestoresOwnEmptyAndTakenNames)
{
    showPack (0);

    struct Case
    {
        const char* typed;
        const char* name;
        bool popup;
    };

    // The cases run on one pack and build on each other. After the first its name is Beats, so the
    // second enters the name it already has, which is no clash. Keys is taken by the other pack
    // and brings a popup, while Keys 2 is free.
    const Case cases[] = {
        { "  Beats  ", "Beats", false },
        { "Beats", "Beats", false },
        { "", "Beats", false },
        { "   ", "Beats", false },
        { "Keys", "Beats", true },
        { "Keys 2", "Keys 2", false },
    };

    for (const auto& c : cases)
    {
        // Clears the popup of the case before, so that the count below belongs to this case alone.
        closePopups (0);
        edit (header().getNameEditButton(), c.typed);
        EXPECT_EQ (packs()[0][0], c.name) << c.typed;
        EXPECT_EQ (packs()[1][0], "Keys") << c.typed;
        EXPECT_EQ (text (header().getNameEditor()), c.name) << "the editor shows the pack's name after " << c.typed;
        EXPECT_FALSE (isVisible (header().getNameEditor())) << c.typed;
        EXPECT_EQ (popupCount(), c.popup ? 1 : 0) << c.typed;

        // The type is read only where a popup is expected, because without one there is no last
        // popup to ask.
        if (c.popup)
            EXPECT_EQ (lastPopup(), OVPopupType::packNameExists);
    }

    EXPECT_EQ (savedPacks()[0][0], "Keys 2");
}

TEST_F (PackHeaderTest, CreatesANewPackAsTypedFromTheWholeForm)
{
    showPack (-1);
    // Author and description come first and have no pack to go to yet, so the form itself must
    // keep them until a name creates the pack.
    edit (header().getAuthorEditButton(), "Bo");
    edit (header().getDescriptionEditButton(), "Soft pads");
    edit (header().getNameEditButton(), "   ");
    EXPECT_EQ (packs().size(), 2u) << "nothing exists before a name is entered";

    // A taken name adds nothing and empties the name, keeping the rest of the form.
    edit (header().getNameEditButton(), "Keys");
    EXPECT_EQ (packs().size(), 2u);
    EXPECT_EQ (popupCount(), 1);
    EXPECT_EQ (lastPopup(), OVPopupType::packNameExists);
    EXPECT_EQ (text (header().getNameEditor()), "");
    EXPECT_EQ (text (header().getAuthorEditor()), "Bo");
    closePopups (0);

    // A rename trims the typed name, as the case of Beats shows, but a new pack is created with
    // the text as it stands.
    edit (header().getNameEditButton(), " Pads ");
    const auto expected = juce::StringArray { " Pads ", "Bo", "Soft pads" };
    ASSERT_EQ (packs().size(), 3u);
    EXPECT_EQ (packs()[2], expected) << "a new pack keeps the spaces typed around its name";
    // The browser moves on to the pack just made, index 2 after Drums and Keys, so further edits
    // go to it and do not create another.
    EXPECT_EQ (presets().getBrowserPack(), 2);
    EXPECT_EQ (popupCount(), 0);
    EXPECT_EQ (savedPacks()[2], expected);
}

TEST_F (PackHeaderTest, EscapeRestoresTheEditorAndCommitsNothing)
{
    showPack (0);
    // The typed text is in the editor when escape is pressed, so both must hold: the editor gets
    // its old text back and the library is not told.
    edit (header().getNameEditButton(), "Other", juce::KeyPress::escapeKey);
    edit (header().getAuthorEditButton(), "Other", juce::KeyPress::escapeKey);
    edit (header().getDescriptionEditButton(), "Other", juce::KeyPress::escapeKey);
    EXPECT_EQ (packs()[0], (juce::StringArray { "Drums", "Drums Author", "Drums for every groove" }));
    EXPECT_EQ (text (header().getNameEditor()), "Drums");
    EXPECT_EQ (text (header().getAuthorEditor()), "Drums Author");
    EXPECT_EQ (text (header().getDescriptionEditor()), "Drums for every groove");

    for (auto* editor : { &header().getNameEditor(), &header().getAuthorEditor(), &header().getDescriptionEditor() })
        EXPECT_FALSE (isVisible (*editor));

    // For a new pack there is no stored value to go back to, so the fields return to what an
    // untouched form shows.
    showPack (-1);
    edit (header().getNameEditButton(), "Other", juce::KeyPress::escapeKey);
    edit (header().getAuthorEditButton(), "Other", juce::KeyPress::escapeKey);
    edit (header().getDescriptionEditButton(), "Other", juce::KeyPress::escapeKey);
    EXPECT_EQ (text (header().getNameEditor()), "");
    EXPECT_EQ (text (header().getAuthorEditor()), OVPlatform::getUserName()) << "the new pack's author is the user again";
    EXPECT_EQ (text (header().getDescriptionEditor()), "");
    EXPECT_EQ (packs().size(), 2u);
}

TEST_F (PackHeaderTest, LeavingAnEditorCommitsItAndTheIndexKeepsIt)
{
    showPack (1);
    auto& author = header().getAuthorEditButton();
    input->click (author, author.getLocalBounds().getCentre().toFloat());
    input->key (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
    input->type ("Cy");

    // Its own button again keeps it open; the next editor's button takes the focus away.
    input->click (author, author.getLocalBounds().getCentre().toFloat());
    // If the second click had taken the focus away, the editor's closing could still be waiting in
    // the queue; it is emptied so that the check sees the final state.
    test::drainMessageQueue();
    EXPECT_TRUE (isVisible (header().getAuthorEditor()));

    auto& description = header().getDescriptionEditButton();
    input->click (description, description.getLocalBounds().getCentre().toFloat());
    // The editor closes when it loses the focus, which need not have happened when the click
    // returns.
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return ! header().getAuthorEditor().isVisible(); }));
    EXPECT_EQ (packs()[1][1], "Cy");
    EXPECT_TRUE (isVisible (header().getDescriptionEditor()));

    // Typed without selecting all, so the words are added at the end of the description that the
    // editor opened with.
    input->type (" and more");
    input->key (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (savedPacks()[1], (juce::StringArray { "Keys", "Cy", "Keys for every groove and more" }));
}

TEST_F (PackHeaderTest, ClickingAnotherRowCommitsTheOpenEditorToItsOwnPack)
{
    // The reload reads the packs from disk, so the index has to be complete before it starts.
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return presets().getPendingIndexWrites() == 0; }));
    test::runOnMessageThread ([&]
                              { panel->reloadLibrary (false); });

    auto& tree = panel->getPresetsTree();
    waitForExpandedTree (false);

    // Clicks the row that stands at index under the packs, 10 pixels from the left and halfway
    // down. The position is taken anew for each click, relative to the tree's visible corner, as
    // rows can move when a pack is added.
    const auto clickRow = [&] (int index)
    {
        juce::Point<float> at;
        test::runOnMessageThread ([&]
                                  {
            const auto& row = *panel->getPacksItem().getSubItem (index);
            const auto area = row.getItemPosition (true);
            at = { (float) area.getX() + 10.0f, (float) (area.getY() + row.getItemHeight() / 2) }; });
        input->click (tree, at);
        test::drainMessageQueue();
    };

    using EditButton = OVDrawableButton& (Header::*) () const noexcept;
    const auto user = OVPlatform::getUserName();

    struct Case
    {
        const char* what;
        int fromPack; // -1: the "Create New Pack +" row
        EditButton button;
        const char* typed;
        // All the packs as they should be afterwards, so that a text which ends up in the wrong
        // pack is noticed as well.
        std::vector<juce::StringArray> packs;
    };

    // Each case goes on from the packs the one before left.
    const Case cases[] = {
        { "author", 0, &Header::getAuthorEditButton, "Cy", { { "Drums", "Cy", "Drums for every groove" }, { "Keys", "Keys Author", "Keys for every groove" } } },
        { "description", 0, &Header::getDescriptionEditButton, "Loud", { { "Drums", "Cy", "Loud" }, { "Keys", "Keys Author", "Keys for every groove" } } },
        { "name", 0, &Header::getNameEditButton, "Beats", { { "Beats", "Cy", "Loud" }, { "Keys", "Keys Author", "Keys for every groove" } } },
        { "new pack's author", -1, &Header::getAuthorEditButton, "Bo", { { "Beats", "Cy", "Loud" }, { "Keys", "Keys Author", "Keys for every groove" } } },
        { "new pack's name", -1, &Header::getNameEditButton, "Pads", { { "Beats", "Cy", "Loud" }, { "Keys", "Keys Author", "Keys for every groove" }, { "Pads", user, "" } } },
    };

    // An author alone creates no pack, so the fourth case expects the same packs as the third. The
    // Bo typed there does not live on either: the pack of the fifth case has the user's name as
    // its author.
    for (const auto& c : cases)
    {
        // The row that creates a pack comes after the packs, so its index is their number: 2 as
        // long as Drums and Keys are the only ones.
        clickRow (c.fromPack >= 0 ? c.fromPack : (int) packs().size());
        ASSERT_EQ (presets().getBrowserPack(), c.fromPack) << c.what;

        auto& button = (header().*c.button)();
        input->click (button, button.getLocalBounds().getCentre().toFloat());
        input->key (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        input->type (c.typed);

        // Row 1 is Keys in each case. The editor is still open when the row is clicked, so its
        // text has to be committed before the browser changes folders; afterwards it would go to
        // Keys.
        clickRow (1);
        EXPECT_EQ (packs(), c.packs) << c.what;
        EXPECT_EQ (presets().getBrowserPack(), 1) << c.what;
        EXPECT_EQ (text (header().getNameEditor()), "Keys") << c.what;
        EXPECT_EQ (text (header().getAuthorEditor()), "Keys Author") << c.what;

        for (auto* editor : { &header().getNameEditor(), &header().getAuthorEditor(), &header().getDescriptionEditor() })
            EXPECT_FALSE (isVisible (*editor)) << c.what;
    }

    // Each case expects the packs left by the ones before it, so the last one describes what the
    // index must hold at the end.
    EXPECT_EQ (savedPacks(), cases[std::size (cases) - 1].packs);
}

TEST_F (PackHeaderTest, ChosenImageGoesThroughTheLibraryAndRemoveClearsIt)
{
    showPack (0);
    const auto missing = folder.getChild ("gone.png");

    // Four choices that give no image: an empty URL, a folder, a file that does not exist and a
    // web address.
    for (const auto& url : { juce::URL(), juce::URL (folder.get()), juce::URL (missing), juce::URL ("https://example.com/cover.png") })
        choose (url);

    // Nothing is expected to happen, so there is no change to wait for; the queue is emptied
    // instead to let a late reaction show itself.
    test::drainMessageQueue();
    EXPECT_FALSE (showsImage());
    EXPECT_EQ (popupCount(), 0);
    EXPECT_EQ (presets().getPendingIndexWrites(), 0) << "no job, no write";

    choose (juce::URL (writeImage ("cover.png", 400, 200)));
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return showsImage(); }));
    EXPECT_EQ (imageButtons(), removeShown);
    test::runOnMessageThread ([&]
                              {
        const auto& image = presets().getPacks()[0]->image;
        // An image is scaled until its longer side is 200: one of 400 x 200 becomes 200 wide here,
        // and one of 120 x 240 becomes 200 high in the test of a new pack.
        EXPECT_EQ (image.second.getWidth(), 200) << "scaled by the library";
        // Two juce::Image objects are equal when they share the same pixel data, so this shows
        // that the header uses the library's image and not a copy.
        EXPECT_EQ (header().getPackImage().getImage(), image.second);
        // The first half of the pair is the name of the image's file in the cache folder, without
        // its extension, and the second half is the image itself.
        EXPECT_TRUE (presets().getImageCacheFolder().getChildFile (image.first + ".png").existsAsFile());
        EXPECT_FALSE (presets().getPacks()[1]->image.second.isValid()); });

    auto& remove = header().getRemoveImageButton();
    input->click (remove, remove.getLocalBounds().getCentre().toFloat());
    // Checked without a wait, unlike the choice of an image: removing it has no file to load and
    // takes effect with the click.
    EXPECT_FALSE (showsImage());
    EXPECT_EQ (imageButtons(), addShown);
    EXPECT_FALSE (presets().getPacks()[0]->image.second.isValid());
}

TEST_F (PackHeaderTest, ANewPackTakesTheImageChosenForIt)
{
    showPack (-1);
    // No pack exists that could take the image, so the library keeps it apart, as getNewPackImage,
    // until a name is accepted.
    choose (juce::URL (writeImage ("new.png", 120, 240)));
    ASSERT_TRUE (test::waitUntil ([&]
                                  { return showsImage(); }));
    EXPECT_EQ (imageButtons(), removeShown);

    // A refused name leaves the image with the form.
    edit (header().getNameEditButton(), "Drums");
    closePopups (0);
    EXPECT_TRUE (presets().getNewPackImage().second.isValid());

    edit (header().getNameEditButton(), "Shiny");
    ASSERT_EQ (packs().size(), 3u);
    EXPECT_EQ (presets().getPacks()[2]->image.second.getHeight(), 200);
    // The image has gone over to the pack and its place is empty, or the next new pack would start
    // with the picture of this one.
    EXPECT_FALSE (presets().getNewPackImage().second.isValid());

    // Back in the new-pack state the form has no image.
    showPack (-1);
    EXPECT_FALSE (showsImage());
    EXPECT_EQ (imageButtons(), addShown);
}

TEST_F (PackHeaderTest, APressOnTheImageAreaClicksTheAddButton)
{
    showPack (0);
    int clicks = 0;
    // Replaces the button's own handler, so that a click is counted and no file chooser opens.
    test::runOnMessageThread ([&]
                              { header().getAddImageButton().onClick = [&clicks]
                                { ++clicks; }; });

    // A corner of the picture's box, away from the add button in its middle.
    input->click (header().getPackImage(), { 3.0f, 3.0f });
    EXPECT_TRUE (test::waitUntil ([&]
                                  { return clicks == 1; }));
    // The header's own corner lies outside the picture's box, so this press must not reach the
    // button.
    input->click (header(), { 1.0f, 1.0f });
    test::drainMessageQueue();
    EXPECT_EQ (clicks, 1) << "only the picture's box opens the chooser";
}

TEST_F (PackHeaderTest, EveryLayoutFitsOrVanishes)
{
    showPack (0);

    // Besides the tiny sizes, one that is wide and flat and one that is narrow and tall, so that
    // width and height each run out on their own.
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (1, 1), juce::Point<int> (300, 12), juce::Point<int> (40, 300) })
    {
        test::runOnMessageThread ([&]
                                  {
            header().setSize (size.x, size.y);

            for (auto* child : header().getChildren())
            {
                EXPECT_GE (child->getWidth(), 0);
                EXPECT_GE (child->getHeight(), 0);
            }

            test::paintToImage (header()); });
    }
}

TEST_F (PackHeaderTest, LooksWithAndWithoutAnImage)
{
    const auto cover = writeImage ("look.png", 300, 300);
    test::runOnMessageThread ([&]
                              {
        // The text is changed in the library and not through the form, so it shows when showPack
        // next fills the form. It is long enough to try how the header sets more than a few words.
        auto& description = presets().getPacks()[0]->description;
        description = "Dusty breaks and bright hats, recorded through a tape machine for warmth and cut to loop at any tempo."; });

    for (const auto [width, height, sizeName] : { std::tuple<int, int, const char*> { 800, 548, "small" }, std::tuple<int, int, const char*> { 1600, 1096, "large" } })
    {
        test::runOnMessageThread ([&]
                                  { panel->setSize (width, height); });

        for (const auto withImage : { false, true })
        {
            // With an image the form shows pack 0, without one the empty form of a new pack.
            showPack (withImage ? 0 : -1);

            // In the second size pack 0 still has the image from the first, so it is not chosen
            // again.
            if (withImage && ! showsImage())
            {
                choose (juce::URL (cover));
                ASSERT_TRUE (test::waitUntil ([&]
                                              { return showsImage(); }));
            }

            juce::Image image;
            test::runOnMessageThread ([&]
                                      { image = test::paintToImage (header()); });
            EXPECT_TRUE (test::saveLook (image, juce::String ("pack_header_") + (withImage ? "image_" : "empty_") + sizeName).existsAsFile());

            // Without an image its box has a rounded outline, here left of the box's middle.
            const auto box = header().getPackImage().getBounds();
            // The outline runs a hundredth of the header's height away from the box. With a height
            // of 137 and the box at 100 this is 100 - 1.37 = 98.63, so pixel 98 is on the line and
            // 95, three further left, on the background it is compared with.
            const auto ring = (int) std::floor ((float) box.getX() - (float) image.getHeight() / 100.0f);
            const auto brighter = image.getPixelAt (ring, box.getCentreY()).getBrightness() - image.getPixelAt (ring - 3, box.getCentreY()).getBrightness();
            EXPECT_EQ (brighter > 0.05f, ! withImage) << sizeName;
            EXPECT_TRUE (test::pixelIs (image, box.getCentreX(), image.getHeight() - 1, juce::Colour (0xFF212227), withImage ? 24 : 2)) << "the gradient ends in the list fill";
        }

        // An open editor covers its value; the others still show theirs.
        auto& button = header().getDescriptionEditButton();
        // The loop above ended on pack 0, so the picture shows one open editor over a filled form
        // with its image.
        input->click (button, button.getLocalBounds().getCentre().toFloat());
        input->type ("Warm");
        juce::Image editing;
        test::runOnMessageThread ([&]
                                  { editing = test::paintToImage (header()); });
        EXPECT_TRUE (test::saveLook (editing, juce::String ("pack_header_editing_") + sizeName).existsAsFile());
        // Escape throws the typed text away, so the next size starts from the pack's own
        // description.
        input->key (juce::KeyPress (juce::KeyPress::escapeKey));
    }
}

TEST_F (PackHeaderTest, ShowsAboveThePacksPresetsWheneverThePresetBrowserReturns)
{
    addUserPresets (4);
    test::runOnMessageThread ([&]
                              {
        // The presets go into pack 0, so that the list below the header has rows whose position
        // can be checked.
        for (const auto* id : { "UPreset 001", "UPreset 002", "UPreset 003", "UPreset 004" })
            presets().movePresetToPack (id, 0);

        // Kept on disk: reopening the library reads it afresh.
        presets().saveContent();
        presets().setBrowserFolder (Folder::pack, 0); });

    // Both ways back to the presets from the sample browser, each after the panel changed size
    // while the samples showed.
    const std::pair<const char*, std::function<void()>> ways[] = {
        { "the library reopened", [&]
          { test::runOnMessageThread ([&]
                                      { panel->reloadLibrary (false); }); } },
        { "the presets header clicked", [&]
          { clickThroughHandlers (*panel, panel->getLocalPoint (&panel->getPresetsTree(), juce::Point<float> (20.0f, -5.0f))); } },
    };

    for (const auto& [name, back] : ways)
    {
        SCOPED_TRACE (name);
        test::runOnMessageThread ([&]
                                  {
            // The sample browser is shown before the size changes, so the presets' side is laid
            // out for the new size only on its return. The size grows by 40 x 30 in each round,
            // and so the second way cannot pass with the layout of the first.
            panel->showBrowser (true, true);
            panel->setSize (panel->getWidth() + 40, panel->getHeight() + 30); });
        waitForExpandedTree (true);
        back();

        test::runOnMessageThread ([&]
                                  {
            const auto& list = panel->getPresetList();
            ASSERT_TRUE (header().isVisible());
            // The header takes a quarter of the panel's height in whole pixels: a height of 578
            // gives 144.
            EXPECT_EQ (header().getHeight(), panel->getHeight() * 25 / 100);
            EXPECT_EQ (header().getWidth(), list.getWidth());
            // The list starts where the header ends, without a gap and without lying beneath it.
            EXPECT_EQ (list.getY(), header().getBottom());
            const auto* first = list.getItemOnRow (0);
            ASSERT_NE (first, nullptr);
            // Measured from the tree's visible corner, so 0 means that the list is scrolled to its
            // top and the first preset is in view.
            EXPECT_EQ (first->getItemPosition (true).getY(), 0); });
    }

    juce::Image image;
    test::runOnMessageThread ([&]
                              { image = test::paintToImage (*panel); });
    EXPECT_TRUE (test::saveLook (image, "pack_header_returned").existsAsFile());
}

TEST_F (PackHeaderTest, TheImageChooserOpensOverThePanelAndGivesThePackTheChosenImage)
{
    showPack (0);
    const auto image = writeImage ("cover.png", 300, 300);
    auto& add = header().getAddImageButton();
    input->click (add, add.getLocalBounds().getCentre().toFloat());
    auto* dialog = waitForDialogOverPanel();
    ASSERT_NE (dialog, nullptr);

    // The path of a real image, as the header ignores a choice that it cannot load and the wait
    // below would run out.
    chooseInDialog (*dialog, image.getFullPathName());
    EXPECT_TRUE (test::waitUntil ([&]
                                  { return showsImage(); }));
    // The header's picture shows what the user sees; this checks that the pack in the library
    // received the image as well.
    test::runOnMessageThread ([&]
                              { EXPECT_TRUE (presets().getPacks()[0]->image.second.isValid()); });
}
