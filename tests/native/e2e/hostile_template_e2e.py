"""A label template from the station server that no label can be drawn from, end to end in one
run of the real station.

The server pushes, through the ingress listener, a pack template whose one text repeats the
product's name by placeholders far past what a text may hold. The print button then ends at
once in the station's message naming the template and the element, with nothing recorded and
nothing at the printer; the operation it held is free again. The server pushes the catalogue
back with the product's own template, and the button prints the next label. Printing on a
stable weight is off, so only the button prints.
"""

import json
import os

from loopback_peers import LoopbackPrinter, StationServer
from production_e2e import DATA, Scale, query, seed_data_folder, server_sync_document
from station_session import (accessible_items, fail, find_label, start_station, station_app,
                             stop_station, tap, wait_for)


def alert_starting(prefix):
    """The text of the station's message box when it starts with `prefix`."""
    app = station_app()
    if app is None:
        return None
    for _, name, _, _ in accessible_items(app, [], ("label",)):
        if name.startswith(prefix):
            return name
    return None


def push(server, document):
    answer = wait_for("the ingress listener to take the synchronisation",
                      lambda: server.post("/api/full_sync", document))
    if answer != (200, {"message": "Sync completed", "success": True}):
        fail("the listener answered the synchronisation with %s" % (answer,))


def set_printer_config(**values):
    """Writes `values` into the station's printer settings, the rest kept."""
    path = os.path.join(DATA, "printer-config.json")
    with open(path, encoding="utf-8") as f:
        config = json.load(f)
    config.update(values)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(config, f)


def print_by_button_only():
    set_printer_config(autoPrintOnStable=False)


def main():
    scale, printer, server = Scale(), LoopbackPrinter(), StationServer()
    seed_data_folder(printer)
    print_by_button_only()
    pid, _ = start_station(MORVENKAST_SCALE_HOST="127.0.0.1",
                           MORVENKAST_SCALE_PORT=str(scale.port),
                           MORVENKAST_SCALE_PROTOCOL="generic",
                           MORVENKAST_PRINTER_HOST="127.0.0.1",
                           MORVENKAST_PRINTER_PORT=str(printer.port),
                           MORVENKAST_INGRESS_PORT=str(server.port))
    try:
        wait_for("the weighing screen", lambda: find_label("Всего упаковок"))
        wait_for("the scale", lambda: find_label("Весы: подключены"))

        document = server_sync_document()
        payload = document["payload"]
        hostile = max(label["id"] for label in payload["labels"]) + 1
        payload["labels"].append({
            "id": hostile, "name": "Шаблон с сервера",
            "structure": {"canvas": {"width": 58, "height": 40, "widthCm": 5.8, "heightCm": 4.0},
                          "elements": [{"id": "names", "type": "text", "x": 2, "y": 2, "w": 54,
                                        "h": 36, "fontSize": 3, "text": "{{name}}" * 100000}]}})
        products = payload["nomenclature"]
        own = {product["id"]: product["templates_pack_label"] for product in products}
        for product in products:
            product["templates_pack_label"] = hostile
        push(server, document)

        scale.weight = "0.512"
        wait_for("the load on screen", lambda: find_label("0.512"))
        tap(*wait_for("the print button", lambda: find_label("ПЕЧАТЬ ЭТИКЕТКИ")))
        wait_for("the refusal of the label",
                 lambda: alert_starting("Этикетка упаковки не напечатана"))
        # The cause stands beneath the headline on a line of its own.
        refusal = wait_for("the refusal's cause",
                           lambda: alert_starting("шаблон этикетки #%d" % hostile))
        if "шаблон этикетки #%d, товар «" % hostile not in refusal:
            fail("the refusal does not name the template and product: %s" % refusal)
        if "text names exceeds" not in refusal:
            fail("the refusal does not name the element: %s" % refusal)
        if query("SELECT count(*) FROM pack") != 0 or printer.labels() != 0:
            fail("the refused label left %d packs, %d labels" %
                 (query("SELECT count(*) FROM pack"), printer.labels()))
        tap(*wait_for("the message's button", lambda: find_label("ПОНЯТНО")))

        for product in products:
            product["templates_pack_label"] = own[product["id"]]
        push(server, document)
        wait_for("the message closed", lambda: not find_label("ПОНЯТНО"))
        tap(*wait_for("the print button", lambda: find_label("ПЕЧАТЬ ЭТИКЕТКИ")))
        wait_for("the next pack", lambda: query("SELECT count(*) FROM pack") == 1)
        wait_for("its label at the printer", lambda: printer.labels() == 1)
    finally:
        stop_station(pid)
    print("hostile template end to end: ok", flush=True)


if __name__ == "__main__":
    main()
