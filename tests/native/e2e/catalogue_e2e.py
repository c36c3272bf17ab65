"""The catalogue and the product picker end to end, as an operator's finger and a screen reader
see them, in one station run.

The station starts with the product picker open; 300 products with Cyrillic and Latin names
arrive in its database. The operator types on the picker's touch keyboard (a query with "ё"
finds names written with "е"), picks a product, opens the catalogue, loads more rows, searches
there on the touch keyboard, opens a product card and goes back to the list.
"""

import os
import sqlite3

from station_session import (WORK, catalogue_table_ready, fail, find_label, start_station,
                             stop_station, tap, wait_for)

PRODUCTS = 300
DATABASE = os.path.join(WORK, "data", "client_data.db")


def product_name(i):
    if i % 3 == 0:
        return "Молоко %03d" % i
    if i % 5 == 0:
        return "Ежевика %03d" % i
    return "Cheese %03d" % i


def seed_catalogue():
    """The station server's products, written while the station runs, as a sync would."""
    wait_for("the station's database", lambda: catalogue_table_ready(DATABASE))
    with sqlite3.connect(DATABASE, timeout=10) as db:
        db.executemany(
            "INSERT INTO nomenclature (id, name, article, exp_date, close_box_counter) "
            "VALUES (?, ?, ?, ?, 6)",
            [(i, product_name(i), "46%05d" % i, i % 40) for i in range(1, PRODUCTS + 1)])


def press(*captions):
    for caption in captions:
        x, y = wait_for("key " + caption, lambda c=caption: find_label(c))
        tap(x, y)


def gone(caption):
    return find_label(caption) is None


def main():
    pid, _ = start_station(MORVENKAST_NATIVE_SHOW_PRODUCT_PICKER="1",
                           MORVENKAST_NATIVE_SKIP_OPERATOR_PROMPT="1")
    try:
        wait_for("the product picker", lambda: find_label("Выбор товара"))
        seed_catalogue()
        # Milk and cheese drop out; every blackberry, written with "е", stays.
        press("Ё", "Ж")
        # Until the search's answer is in, the list made before the keys may still show, so
        # wait for the answer itself: the matches without milk and cheese. The rows are told
        # by their detail lines, since the weighing screen behind shows its product's name.
        wait_for("the picker's matches alone", lambda: find_label(
            "арт. 4600005 · срок 5 дн.") and gone("арт. 4600003 · срок 3 дн.") and gone(
            "арт. 4600001 · срок 1 дн."))
        press("Ежевика 005")
        wait_for("the picker to close on the chosen product", lambda: gone("Выбор товара"))
        if find_label("Внимание"):
            fail("choosing a product raised the attention dialog")
        wait_for("the chosen product on the weighing screen", lambda: find_label("Ежевика 005"))

        press("Товары")
        wait_for("the catalogue's first page", lambda: find_label("Показано 50 из 300"))
        # The load-more button follows the fifty rows: the arrow beside the list brings it up
        # until it shows whole, level with the arrow at the list's bottom.
        for _ in range(60):
            more, arrow = find_label("ЗАГРУЗИТЬ ЕЩЁ · 250"), find_label("▼")
            if more and arrow and more[1] <= arrow[1]:
                break
            press("▼")
        press("ЗАГРУЗИТЬ ЕЩЁ · 250")
        wait_for("the next page", lambda: find_label("Показано 100 из 300"))

        press("КЛАВИАТУРА", "Ё", "Ж")
        wait_for("the catalogue's matches", lambda: find_label("Показано 40 из 40"))
        press("ГОТОВО")
        wait_for("the keyboard to close", lambda: gone("ПРОБЕЛ"))

        press("Ежевика 010")
        wait_for("the product card", lambda: find_label("КАРТОЧКА ТОВАРА"))
        wait_for("the card's article", lambda: find_label("АРТИКУЛ 4600010"))
        wait_for("the card's shelf life", lambda: find_label("Срок годности · 10 дн."))
        press("‹  К СПИСКУ")
        wait_for("the list again", lambda: find_label("СПИСОК ТОВАРОВ · 40 / 40"))
    finally:
        stop_station(pid)
    print("catalogue end to end: ok", flush=True)


if __name__ == "__main__":
    main()
