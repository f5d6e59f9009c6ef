<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>CommandLine</name>
    <message>
        <source>Remembers who has your things: one sorted list of entries, kept in the file Data.bvk in the folder the program is started from.</source>
        <translation>Retient qui a vos affaires : une liste triée d’entrées, gardée dans le fichier Data.bvk du dossier où le programme est lancé.</translation>
    </message>
    <message>
        <source>Displays this help.</source>
        <translation>Affiche cette aide.</translation>
    </message>
</context>
<context>
    <name>WindowSystem</name>
    <message>
        <source>lendlist: cannot open a window: %1</source>
        <translation>lendlist : impossible d’ouvrir une fenêtre : %1</translation>
    </message>
</context>
</TS>
