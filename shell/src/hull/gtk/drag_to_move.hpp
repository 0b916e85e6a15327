#pragma once

// Moving a window by dragging in its web view (see drag_to_move.cpp).

#include <gtk/gtk.h>
#include <optional>

namespace hull::gtk {

// Watches the primary button over `widget` (the web view) so that the page can turn a press into a
// window move: arm() while the button is down makes the next motion with it held hand the move to the
// window manager, as the press that began it. Lives no longer than the widget.
class DragToMove {
public:
    explicit DragToMove(GtkWidget* widget);
    DragToMove(const DragToMove&) = delete;
    DragToMove& operator=(const DragToMove&) = delete;
    ~DragToMove();

    // The page asked for a move; it starts on the next motion, if the primary button went down and
    // nothing since has released it.
    void arm() { m_armed = m_press.has_value(); }

private:
    // Where and when the primary button went down last: the move starts there.
    struct Press {
        guint button = 0;
        gdouble x_root = 0;
        gdouble y_root = 0;
        guint32 time = 0;
    };

    gboolean on_button_press(GtkWidget*, GdkEventButton* event);
    gboolean on_button_release(GtkWidget*, GdkEventButton*);
    gboolean on_motion(GtkWidget* widget, GdkEventMotion* event);

    GtkWidget* m_widget;
    std::optional<Press> m_press;
    bool m_armed = false;
};

} // namespace hull::gtk
